#!/usr/bin/env python3
"""The include check on copies of the tree: the tree as it is and with
platform/ grouped into subfolders both pass and give the same module graph;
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

# platform/ grouped by the services it stands for; a module not named here
# goes to run/.
SUBFOLDERS = {
    "dosfs": "files paths drives drivetable folderread dirsearch shortnames listing",
    "console": "terminal video keyboard charset codepage",
}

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


def group_platform(tree):
    """Moves platform's files into subfolders and rewrites every include."""
    where = {}
    platform = os.path.join(tree, "platform")
    for name in os.listdir(platform):
        base = os.path.splitext(name)[0]
        sub = next((s for s, names in SUBFOLDERS.items() if base in names.split()), "run")
        where[base] = sub
        os.makedirs(os.path.join(platform, sub), exist_ok=True)
        shutil.move(os.path.join(platform, name), os.path.join(platform, sub, name))
    pattern = re.compile(r'#include "platform/([A-Za-z0-9_]+)\.h"')
    for folder, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            text = pattern.sub(lambda m: '#include "platform/%s/%s.h"' %
                               (where.get(m.group(1), "run"), m.group(1)), text)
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
        for layout in ("flat", "grouped"):
            tree = os.path.join(tmp, layout)
            copy_sources(root, tree)
            if layout == "grouped":
                group_platform(tree)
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
            failures.append("the module graph of platform/ differs when it is grouped:\n%s\n%s" %
                            (sorted(graphs["flat"].items()), sorted(graphs["grouped"].items())))
        if not any(graphs["flat"].values()):
            failures.append("the module graph of platform/ has no edge at all")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
