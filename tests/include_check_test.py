#!/usr/bin/env python3
"""The include check on copies of the tree: the tree as it is, platform/
grouped into subfolders, and the same with platform/ flat both pass and give
the same module graph;
a circle, an upward include and an include between two programs planted in
either are each refused.

  tests/include_check_test.py SOURCE_ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import include_circles as check  # noqa: E402

PLANTS = {
    # A pair of modules that include each other, one of them without its folder.
    "planta.h": '#pragma once\n#include "plantb.h"\n',
    "plantb.h": "#pragma once\n",
    "plantb.cpp": '#include "{platform}/planta.h"\n',
    # The host layer reaching up into the screen toolkit.
    "plantc.cpp": '#include "textui/screen.h"\n',
}
REFUSALS = [
    "platform/: planta and plantb include each other",
    "plantc.cpp includes textui/screen.h: platform/ may not include textui/ (upward)",
    "pairlists/plantd.cpp includes dioexport/fold.h: pairlists/ may not include dioexport/ "
    "(sideways, between two programs)",
]


def copy_sources(root, into):
    for top in check.LAYERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(check.SOURCE_ENDINGS):
                    src = os.path.join(folder, name)
                    dst = os.path.join(into, os.path.relpath(src, root))
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    shutil.copy(src, dst)


def flatten_platform(tree):
    """Moves platform's files out of its subfolders and rewrites every include."""
    platform = os.path.join(tree, "platform")
    for sub in sorted(os.listdir(platform)):
        folder = os.path.join(platform, sub)
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            shutil.move(os.path.join(folder, name), os.path.join(platform, name))
        os.rmdir(folder)
    pattern = re.compile(r'#include "platform/[A-Za-z0-9_]+/([A-Za-z0-9_]+)\.h"')
    for folder, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            text = pattern.sub(r'#include "platform/\1.h"', text)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


def plant(tree, platform):
    """The faults, in platform (platform/ or one of its subfolders)."""
    for name, text in PLANTS.items():
        with open(os.path.join(tree, platform, name), "w") as f:
            f.write(text.format(platform=platform))
    with open(os.path.join(tree, "pairlists", "plantd.cpp"), "w") as f:
        f.write('#include "dioexport/fold.h"\n')


def run_check(tree):
    return subprocess.run([sys.executable, os.path.join(HERE, "include_circles.py"), tree],
                          capture_output=True, text=True)


def module_graph(tree):
    files = check.source_files(tree)
    return check.module_graph(files, check.includes_of(tree, files))


def main():
    root = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        graphs = {}
        for layout in ("grouped", "flat"):
            tree = os.path.join(tmp, layout)
            copy_sources(root, tree)
            if layout == "flat":
                flatten_platform(tree)
            clean = run_check(tree)
            if clean.returncode != 0:
                failures.append("%s: the tree as it is is refused:\n%s" % (layout, clean.stdout))
            graphs[layout] = module_graph(tree)
            plant(tree, "platform" if layout == "flat" else "platform/console")
            planted = run_check(tree)
            if planted.returncode != 1:
                failures.append("%s: the planted faults gave exit code %d" %
                                (layout, planted.returncode))
            for refusal in REFUSALS:
                if not any(line.endswith(refusal) for line in planted.stdout.splitlines()):
                    failures.append("%s: not refused: %s\nthe check said:\n%s" %
                                    (layout, refusal, planted.stdout))
        if graphs["flat"] != graphs["grouped"]:
            failures.append("the module graph of platform/ differs when it is flat:\n%s\n%s" %
                            (sorted(graphs["flat"].items()), sorted(graphs["grouped"].items())))
        if not any(graphs["flat"].values()):
            failures.append("the module graph of platform/ has no edge at all")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
