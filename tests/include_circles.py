#!/usr/bin/env python3
"""The modules of the host layer include each other in one direction only.

A module is a header with its source file (files.h and files.cpp). Reads the
`#include "platform/..."` lines of every file of platform/, makes the graph
of modules, and fails naming every circle: each pair that includes each
other, and each larger set of modules that reach one another.

  tests/include_circles.py SOURCE_ROOT
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"platform/([A-Za-z0-9_]+)\.h"', re.M)


def module_graph(folder):
    graph = {}
    for name in sorted(os.listdir(folder)):
        base, ext = os.path.splitext(name)
        if ext not in (".h", ".cpp"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            used = set(INCLUDE.findall(f.read()))
        graph.setdefault(base, set()).update(used - {base})
        for u in used:
            graph.setdefault(u, set())
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm: the sets of modules that reach one another."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def one_circle(graph, group):
    """A circle through the group's first module, as a path to name it."""
    members = set(group)
    start = group[0]
    path, seen = [start], {start}

    def walk(v):
        for w in sorted(graph[v] & members):
            if w == start and len(path) > 1:
                return True
            if w not in seen:
                seen.add(w)
                path.append(w)
                if walk(w):
                    return True
                path.pop()
        return False

    walk(start)
    return path + [start]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = module_graph(os.path.join(root, "platform"))
    groups = strongly_connected(graph)
    pairs = sorted({tuple(sorted((a, b))) for a in graph for b in graph[a] if a in graph[b]})
    for a, b in pairs:
        print("platform/: %s and %s include each other" % (a, b))
    for group in groups:
        print("platform/: a circle through %d modules (%s): %s" %
              (len(group), ", ".join(group), " -> ".join(one_circle(graph, group))))
    if groups:
        sys.exit(1)
    print("platform/: %d modules, no circle" % len(graph))


if __name__ == "__main__":
    main()
