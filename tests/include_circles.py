#!/usr/bin/env python3
"""The folders of the tree include each other along a table, and no two
modules anywhere in the product include each other, directly or round a
circle.

Every `#include "..."` (and `#include <...>` naming a file of ours) of every
.h and .cpp file of the source folders is read and resolved as the compiler
resolves it: first beside the including file, then from the top of the tree.
So `#include "video.h"` in platform/console/terminal.cpp is
platform/console/video.h, as much as `#include "platform/console/video.h"` is.

A file belongs to the folder at the top of the tree that holds it, except in
platform/, whose subfolders are layers of their own (platform/base,
platform/dosfs, ...). A module is a header with its source file
(pairlists/cardtable.h and pairlists/cardtable.cpp), known by its path
without the ending.

Fails, naming every fault:
- an include from one layer into another that LAYERS does not allow
  (upward, or sideways between the program folders or the host layer's
  folders);
- a folder with sources that LAYERS does not name;
- a circle among the modules: each pair that includes each other, and each
  larger set of modules that reach one another.

  tests/include_circles.py SOURCE_ROOT
"""
import os
import re
import sys

# The host layer, from the bottom: base (the table of host calls, the
# system's string, the runtime and the character tables) under the DOS file
# system (dosfs) and the screen and keys (console), which know nothing of each
# other, under the programs' start (start), which brings them together.
PLATFORM = ["platform/base", "platform/dosfs", "platform/console", "platform/start"]
ALL_PLATFORM = set(PLATFORM)

# The layers each layer may include, besides itself. The programs stand on
# the shared layers; Calcpack on calctext and the host layer; the shared
# command-line library (cmdline) and the calculator's format with UTF-8
# (calcformat) need nothing of ours, so every layer above, the host layer
# included, may use them; the readers of
# flash-card packages (decks), a library pairlists loads when it meets one,
# use the host layer and the format at most; the sending library
# (linksend), which Calcpack loads to send, includes nothing of ours but its
# own hand-over record. Nothing includes
# upward, and no program folder includes another.
LAYERS = {
    "cmdline": set(),
    "calcformat": set(),
    "platform/base": {"calcformat", "cmdline"},
    "platform/dosfs": {"platform/base", "calcformat", "cmdline"},
    "platform/console": {"platform/base", "calcformat", "cmdline"},
    "platform/start": {"platform/base", "platform/dosfs", "platform/console", "calcformat", "cmdline"},
    "textui": ALL_PLATFORM | {"cmdline"},
    "calctext": ALL_PLATFORM | {"calcformat", "cmdline"},
    "decks": ALL_PLATFORM | {"calcformat"},
    "linksend": set(),
    "calcpack": ALL_PLATFORM | {"calctext", "calcformat", "linksend", "cmdline"},
    "dioexport": ALL_PLATFORM | {"textui", "calctext", "calcformat", "cmdline"},
    "pairlists": ALL_PLATFORM | {"textui", "calctext", "calcformat", "decks", "cmdline"},
}
PROGRAMS = {"dioexport", "pairlists", "calcpack"}
# Folders that hold no layer: the tests and tools may include anything.
NOT_LAYERS = {"tests", "tools", "debian", "man", "examples", "scripts"}

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)', re.M)
SOURCE_ENDINGS = (".h", ".cpp")


def source_files(root):
    """The source files of the tree, as paths from its top with "/"."""
    found = []
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build") or top in NOT_LAYERS:
            continue
        if not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    found.append(path.replace(os.sep, "/"))
    return found


def resolve(root, including, written, quoted, known):
    """The file of the tree an include names, or None for one not of ours."""
    candidates = []
    if quoted:
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(including), written)))
    candidates.append(os.path.normpath(written))
    for c in candidates:
        c = c.replace(os.sep, "/")
        if c in known:
            return c
    return None


def includes_of(root, files):
    """For each file, the files of ours it includes."""
    known = set(files)
    edges = {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        targets = set()
        for quoted, angled in INCLUDE.findall(text):
            target = resolve(root, path, quoted or angled, bool(quoted), known)
            if target and target != path:
                targets.add(target)
        edges[path] = targets
    return edges


def folder_of(path):
    """The layer a file belongs to: its top folder, or platform's subfolder."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def module_of(path):
    return os.path.splitext(path)[0]


def folder_faults(files, edges):
    faults = []
    for folder in sorted({folder_of(p) for p in files} - set(LAYERS)):
        faults.append("%s/: a folder of sources that the table of layers (LAYERS in "
                      "tests/include_circles.py) does not name" % folder)
    for path in files:
        here = folder_of(path)
        if here not in LAYERS:
            continue
        for target in sorted(edges[path]):
            there = folder_of(target)
            if there == here or there in LAYERS[here]:
                continue
            if here in LAYERS.get(there, set()):
                why = "upward"
            elif here in PROGRAMS and there in PROGRAMS:
                why = "sideways, between two programs"
            elif here in ALL_PLATFORM and there in ALL_PLATFORM:
                why = "sideways, between two folders of the host layer"
            else:
                why = "not along the table of layers"
            faults.append("%s includes %s: %s/ may not include %s/ (%s)" %
                          (path, target, here, there, why))
    return faults


def module_graph(files, edges):
    graph = {}
    for path in files:
        base = module_of(path)
        used = {module_of(t) for t in edges[path]}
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


def module_faults(graph):
    faults = []
    pairs = sorted({tuple(sorted((a, b))) for a in graph for b in graph[a] if a in graph[b]})
    for a, b in pairs:
        faults.append("%s and %s include each other" % (a, b))
    for group in strongly_connected(graph):
        if len(group) == 2:
            continue
        faults.append("a circle through %d modules (%s): %s" %
                      (len(group), ", ".join(group), " -> ".join(one_circle(graph, group))))
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = source_files(root)
    edges = includes_of(root, files)
    graph = module_graph(files, edges)
    faults = folder_faults(files, edges) + module_faults(graph)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    folders = sorted({folder_of(p) for p in files})
    print("%d layers, every include along the table of layers; %d modules, no circle" %
          (len(folders), len(graph)))


if __name__ == "__main__":
    main()
