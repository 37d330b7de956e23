#!/usr/bin/env python3
"""Checks every quoted #include of the layered folders against the layer contract.

Usage: scripts/check_layers.py [--root DIR] [--contract FILE]

The contract (scripts/layers.txt) numbers the folders lowest first and says which
layers each may use. Every `#include "..."` of a .h or .cpp file in those folders must
name a file of its own folder or of a folder its layer may use (and, where the contract
narrows a use to some headers, one of those). The folders' includes must also form no
cycle. Each fault is printed with the file, line and include; the exit code is 1 when
there is any, 0 otherwise.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.cpp')


def parse_numbers(text):
    """The set of layer numbers a "may use" field names (e.g. "1-4,7,10-11", "-")."""
    numbers = set()
    if text == '-':
        return numbers
    for part in text.split(','):
        low, _, high = part.partition('-')
        numbers.update(range(int(low), int(high or low) + 1))
    return numbers


def read_contract(path):
    """The layers ({folder: (number, allowed numbers)}) and narrow uses of a contract file."""
    layers, narrow = {}, {}
    with open(path, encoding='utf-8') as table:
        for line_number, line in enumerate(table, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if words[0] == 'only' and len(words) >= 4:
                narrow[(words[1], words[2])] = set(words[3:])
            elif len(words) == 3 and words[0].isdigit():
                layers[words[1]] = (int(words[0]), parse_numbers(words[2]))
            else:
                sys.exit(f'{path}:{line_number}: not a layer line: {line.strip()}')
    return layers, narrow


def folder_of(path, layers):
    """The contract folder a repository path belongs to: the longest one holding it."""
    best = None
    for folder in layers:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def source_files(root, layers):
    """Every .h and .cpp file under the contract's top folders, as sorted repository paths."""
    tops = sorted({folder.split('/')[0] for folder in layers})
    found = []
    for top in tops:
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(path.replace(os.sep, '/') for path in found)


def includes_of(root, path):
    """The quoted includes of a file as (line number, repository path of the included file)."""
    result = []
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
        for line_number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            written = match.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), written))
            if not os.path.exists(os.path.join(root, written)) and os.path.exists(os.path.join(root, beside)):
                written = beside.replace(os.sep, '/')
            result.append((line_number, written))
    return result


def edge_fault(source_folder, target, layers, narrow):
    """Why one include breaks the contract, or None when the contract allows it."""
    target_folder = folder_of(target, layers)
    if target_folder is None:
        return 'includes a file outside the layers'
    if target_folder == source_folder:
        return None
    number, allowed = layers[source_folder]
    target_number = layers[target_folder][0]
    if target_number not in allowed:
        way = 'upward' if target_number > number else 'past the layers it may use'
        return f'{way}: {source_folder} (layer {number}) may not use {target_folder} (layer {target_number})'
    headers = narrow.get((source_folder, target_folder))
    if headers is not None and target not in headers:
        return f'{source_folder} may use {target_folder} only through {", ".join(sorted(headers))}'
    return None


def strongly_connected(graph):
    """The strongly connected groups of a folder graph ({folder: set of folders}), Tarjan's way."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for follower in sorted(graph.get(node, ())):
            if follower not in index:
                visit(follower)
                low[node] = min(low[node], low[follower])
            elif follower in on_stack:
                low[node] = min(low[node], index[follower])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def cycle_through(group, graph):
    """One cycle of folders inside a strongly connected group, starting and ending at its first."""
    start, members = group[0], set(group)
    paths = [[start]]
    while paths:
        path = paths.pop(0)
        for follower in sorted(graph[path[-1]] & members):
            if follower == start:
                return path + [start]
            if follower not in path:
                paths.append(path + [follower])
    return [start]


def check(root, contract):
    """The contract's faults in a tree as printable lines (none when it keeps the contract)."""
    layers, narrow = read_contract(contract)
    faults, graph, edges = [], {}, {}
    for path in source_files(root, layers):
        source_folder = folder_of(path, layers)
        if source_folder is None:
            faults.append(f'{path}: lies in no layer of the contract')
            continue
        for line_number, target in includes_of(root, path):
            fault = edge_fault(source_folder, target, layers, narrow)
            if fault:
                faults.append(f'{path}:{line_number}: #include "{target}": {fault}')
            target_folder = folder_of(target, layers)
            if target_folder and target_folder != source_folder:
                graph.setdefault(source_folder, set()).add(target_folder)
                graph.setdefault(target_folder, set())
                edges.setdefault((source_folder, target_folder), []).append(f'{path}:{line_number}: #include "{target}"')
    for group in strongly_connected(graph):
        if len(group) < 2:
            continue
        faults.append(f'cycle between folders {", ".join(group)}, one way round: '
                      + ' -> '.join(cycle_through(group, graph)) + '; the includes between them:')
        for (source_folder, target_folder), lines in sorted(edges.items()):
            if source_folder in group and target_folder in group:
                faults.extend(f'  {source_folder} -> {target_folder}: {line}' for line in lines)
    return faults


def main():
    """Runs the check on the tree the arguments name and reports its faults."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here), help='the source tree (default: this repository)')
    parser.add_argument('--contract', default=None, help='the contract table (default: ROOT/scripts/layers.txt)')
    arguments = parser.parse_args()
    contract = arguments.contract or os.path.join(arguments.root, 'scripts', 'layers.txt')
    faults = check(arguments.root, contract)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{sum(not f.startswith(" ") for f in faults)} layer fault(s) against {contract}')
        return 1
    print(f'every include keeps the layers of {contract}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
