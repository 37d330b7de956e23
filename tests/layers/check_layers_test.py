#!/usr/bin/env python3
"""The include check run on tiny trees: a clean one passes, a planted cycle, upward
include, skipped layer or narrow use outside its headers fails with the include named."""

import os
import unittest

from planted_tree import run_on_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_layers.py')

# Three layers where the top may use the middle only through one header and may not
# reach the bottom at all.
CONTRACT = """\
1 low -
2 low/deep 1
3 mid 1-2
4 top 3
5 side/part 1
only top mid mid/open.h
"""

CLEAN = {
    'low/base.h': '#pragma once\n',
    'low/base.cpp': '#include "low/base.h"\n#include <vector>\n',
    'low/deep/part.h': '#include "low/base.h"\n',
    'mid/open.h': '#include "low/deep/part.h"\n',
    'mid/inner.h': '#pragma once\n',
    'mid/open.cpp': '#include "mid/open.h"\n#include "inner.h"\n',
    'top/main.cpp': '#include "mid/open.h"\n',
}


def run_check(files):
    """The check's exit code and output on a tree of the given files and the contract."""
    return run_on_tree(SCRIPT, {**files, 'scripts/layers.txt': CONTRACT})


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, output = run_check(CLEAN)
        self.assertEqual(code, 0, output)

    def test_planted_faults_fail_naming_the_include(self):
        cases = [
            ('upward', {'low/base.cpp': '#include "mid/inner.h"\n'},
             'low/base.cpp:1: #include "mid/inner.h": upward: low (layer 1) may not use mid (layer 3)'),
            ('skip', {'top/main.cpp': '#include "mid/open.h"\n#include "low/base.h"\n'},
             'top/main.cpp:2: #include "low/base.h": past the layers it may use'),
            ('narrow', {'top/main.cpp': '#include "mid/inner.h"\n'},
             'top/main.cpp:1: #include "mid/inner.h": top may use mid only through mid/open.h'),
            ('outside', {'mid/open.cpp': '#include "testing/fake.h"\n'},
             'mid/open.cpp:1: #include "testing/fake.h": includes a file outside the layers'),
            ('beside', {'low/deep/part.h': '#include "../../mid/inner.h"\n'},
             'low/deep/part.h:1: #include "mid/inner.h": upward'),
        ]
        for name, planted, expected in cases:
            with self.subTest(name):
                code, output = run_check({**CLEAN, **planted})
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_planted_cycle_fails_listing_its_includes(self):
        code, output = run_check({**CLEAN, 'low/deep/part.h': '#include "low/base.h"\n',
                                  'low/base.h': '#include "low/deep/part.h"\n'})
        self.assertEqual(code, 1, output)
        self.assertIn('cycle between folders low, low/deep, one way round: low -> low/deep -> low', output)
        self.assertIn('  low -> low/deep: low/base.h:1: #include "low/deep/part.h"', output)
        self.assertIn('  low/deep -> low: low/deep/part.h:1: #include "low/base.h"', output)

    def test_file_beside_the_layered_folders_fails(self):
        code, output = run_check({**CLEAN, 'side/part/ok.h': '', 'side/loose.cpp': '#include "low/base.h"\n'})
        self.assertEqual(code, 1, output)
        self.assertIn('side/loose.cpp: lies in no layer of the contract', output)
        self.assertNotIn('side/part/ok.h', output)


if __name__ == '__main__':
    unittest.main()
