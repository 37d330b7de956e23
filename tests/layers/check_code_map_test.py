#!/usr/bin/env python3
"""The code-map check run on tiny trees: a map naming every source file passes (by file,
by folder, by pattern, under its section's folder or from the root), a planted file no
line names fails with its path, and so does a name whose file or folder is gone."""

import os
import unittest

from planted_tree import run_on_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_code_map.py')

CODE_MAP = """\
# Code map

## common/
- `text.h` `text.cpp`: The text type.
- `key_codes.h`: The keys, with `key_table.h` named only in this description: unnamed.

## tests/
- `tests/common/`: The common tests, a whole folder.
- `tests/e2e/harness.h` `tests/e2e/harness.cpp`: The harness, named from the root.

## fuzz/
- `corpus/<name>/`: Seed inputs.

## Build, install and tools
- `bench/README.md` and `bench/ansi_bench.cpp`: Root-relative names.
"""

CLEAN = {
    'CODE-MAP.md': CODE_MAP,
    'common/text.h': '', 'common/text.cpp': '', 'common/key_codes.h': '',
    'common/notes.txt': '',
    'tests/common/text_test.cpp': '', 'tests/common/deeper/more_test.cpp': '',
    'tests/e2e/harness.h': '', 'tests/e2e/harness.cpp': '',
    'fuzz/corpus/text/seed.h': '',
    'bench/ansi_bench.cpp': '', 'bench/README.md': '',
    'tests/e2e/xterm/node_modules/pkg/x.h': '',
    'elsewhere/loose.cpp': '',
}


def run_check(files):
    """The check's exit code and output on a tree of the given files."""
    return run_on_tree(SCRIPT, files)


class CheckCodeMapTest(unittest.TestCase):
    def test_map_naming_every_file_passes(self):
        code, output = run_check(CLEAN)
        self.assertEqual(code, 0, output)

    def test_planted_unnamed_file_fails_with_its_path(self):
        cases = [
            ('new file in a section', 'common/cp437.cpp'),
            ('named only in a description', 'common/key_table.h'),
            ('source half of a header-only line', 'common/key_codes.cpp'),
            ('folder the map does not name', 'tests/shell/line_test.cpp'),
            ('file beside a named one', 'tests/e2e/harness_extra.cpp'),
            ('a mapped name in another folder', 'platform/text.h'),
        ]
        for name, planted in cases:
            with self.subTest(name):
                code, output = run_check({**CLEAN, planted: ''})
                self.assertEqual(code, 1, output)
                self.assertIn(f'{planted}: no line of CODE-MAP.md names it', output)
                self.assertIn('1 source file(s) missing', output)

    def test_name_of_a_file_or_folder_gone_fails_with_it(self):
        cases = [
            ('a file removed', 'common/text.cpp', 'common/text.cpp'),
            ('a file outside the source folders', 'bench/README.md', 'bench/README.md'),
            ('a whole folder', 'tests/common/text_test.cpp', None),
        ]
        for name, removed, stale in cases:
            with self.subTest(name):
                files = {path: text for path, text in CLEAN.items() if path != removed}
                if stale is None:  # the folder goes with its last files
                    files = {path: text for path, text in files.items() if not path.startswith('tests/common/')}
                    stale = 'tests/common/'
                code, output = run_check(files)
                self.assertEqual(code, 1, output)
                self.assertIn(f'{stale}: CODE-MAP.md names it, but there is no such file or folder', output)
                self.assertIn('1 name(s) of', output)


if __name__ == '__main__':
    unittest.main()
