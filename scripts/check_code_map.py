#!/usr/bin/env python3
"""Checks that CODE-MAP.md names every source file of the tree, and nothing that is gone.

Usage: scripts/check_code_map.py [--root DIR]

Every .h and .cpp file under the folders below must be named by a line of the code map:
a bullet whose backquoted names (before the line's first colon) name the file, a folder
holding it (`tests/common/`) or a pattern (`corpus/<name>/`). A name is read under the
folder of the section it stands in (`## platform/dos/`) unless it already starts there.
And every name but a pattern must name a file or folder that exists, so a file moved
or removed leaves no line behind. The files no line names and the names that lead
nowhere are printed; the exit code is 1 when there is any, 0 otherwise.
"""

import argparse
import fnmatch
import os
import re
import sys

COVERED_FOLDERS = ('common', 'platform', 'host', 'door', 'shell', 'vcmd', 'testing', 'tests', 'bench', 'fuzz')
SOURCE_SUFFIXES = ('.h', '.cpp')
NAME = re.compile(r'`([^`]+)`')
PLACEHOLDER = re.compile(r'<[^>]*>')


def entry_names(line):
    """The backquoted names a bullet line gives before its description's colon."""
    head, in_quotes = [], False
    for character in line[2:]:
        if character == '`':
            in_quotes = not in_quotes
        elif character == ':' and not in_quotes:
            break
        head.append(character)
    return NAME.findall(''.join(head))


def section_folder(heading):
    """The folder a section heading stands for ("platform/dos/"), or "" for other sections."""
    title = heading[3:].strip()
    return title if title.endswith('/') and ' ' not in title else ''


def map_names(code_map):
    """Every name the code map gives, as a repository-relative path (placeholders kept)."""
    paths, folder = [], ''
    with open(code_map, encoding='utf-8') as lines:
        for line in lines:
            if line.startswith('## '):
                folder = section_folder(line)
            elif line.startswith('- '):
                for name in entry_names(line):
                    paths.append(name if not folder or name.startswith(folder) else folder + name)
    return paths


def map_patterns(code_map):
    """Every name the code map gives, as a repository-relative pattern."""
    return [PLACEHOLDER.sub('*', path) for path in map_names(code_map)]


def stale_names(root):
    """The names of a tree's code map, patterns aside, that lead to no file or folder."""
    return [path for path in map_names(os.path.join(root, 'CODE-MAP.md'))
            if not PLACEHOLDER.search(path) and not os.path.exists(os.path.join(root, path.rstrip('/')))]


def is_named(path, patterns):
    """Whether a pattern names the file itself or a folder above it."""
    for pattern in patterns:
        if pattern.endswith('/'):
            if fnmatch.fnmatchcase(path, pattern + '*'):
                return True
        elif fnmatch.fnmatchcase(path, pattern):
            return True
    return False


def source_files(root):
    """Every .h and .cpp file under the covered folders, as sorted repository paths."""
    found = []
    for top in COVERED_FOLDERS:
        for directory, folders, names in os.walk(os.path.join(root, top)):
            folders[:] = [name for name in folders if name != 'node_modules']
            found.extend(os.path.join(directory, name) for name in names if name.endswith(SOURCE_SUFFIXES))
    return sorted(os.path.relpath(path, root).replace(os.sep, '/') for path in found)


def unnamed_files(root):
    """The source files of a tree that its code map does not name."""
    patterns = map_patterns(os.path.join(root, 'CODE-MAP.md'))
    return [path for path in source_files(root) if not is_named(path, patterns)]


def main():
    """Runs the check on the tree the arguments name and reports the files missing."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here), help='the source tree (default: this repository)')
    root = parser.parse_args().root
    missing = unnamed_files(root)
    stale = stale_names(root)
    for path in missing:
        print(f'{path}: no line of CODE-MAP.md names it')
    for path in stale:
        print(f'{path}: CODE-MAP.md names it, but there is no such file or folder')
    if missing:
        print(f'{len(missing)} source file(s) missing from {os.path.join(root, "CODE-MAP.md")}')
    if stale:
        print(f'{len(stale)} name(s) of {os.path.join(root, "CODE-MAP.md")} lead nowhere')
    if missing or stale:
        return 1
    print('CODE-MAP.md names every source file, and each of its names exists')
    return 0


if __name__ == '__main__':
    sys.exit(main())
