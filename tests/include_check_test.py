#!/usr/bin/env python3
"""The include check on a copy of the tree: the tree as it is passes; faults
planted in the copy (a pair of modules that include each other, a larger
circle, an include upward or sideways inside the host layer, the host layer
reaching above itself, an include between two programs, a source file in no
layer) are each refused by name.

  tests/include_check_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import include_circles as check  # noqa: E402

PLANTS = {
    # A pair of modules that include each other, one of them without its folder.
    "pairlists/planta.h": '#pragma once\n#include "plantb.h"\n',
    "pairlists/plantb.h": "#pragma once\n",
    "pairlists/plantb.cpp": '#include "pairlists/planta.h"\n',
    # Three modules round a circle, no two of them a pair.
    "decks/plantx.h": '#pragma once\n#include "decks/planty.h"\n',
    "decks/planty.h": '#pragma once\n#include "decks/plantz.h"\n',
    "decks/plantz.h": "#pragma once\n",
    "decks/plantz.cpp": '#include "decks/plantx.h"\n',
    # The bottom of the host layer reaching up into the screen.
    "platform/base/plantc.cpp": '#include "platform/console/video.h"\n',
    # The file system reaching sideways into the screen.
    "platform/dosfs/plante.cpp": '#include "platform/console/terminal.h"\n',
    # The host layer reaching up into the screen toolkit.
    "platform/start/plantf.cpp": '#include "textui/screen.h"\n',
    # One program reaching into another.
    "pairlists/plantd.cpp": '#include "dioexport/fold.h"\n',
    # A source file of the host layer in none of its folders.
    "platform/plantg.cpp": '#include "platform/base/text.h"\n',
}
REFUSALS = [
    "pairlists/planta and pairlists/plantb include each other",
    "a circle through 3 modules (decks/plantx, decks/planty, decks/plantz): "
    "decks/plantx -> decks/planty -> decks/plantz -> decks/plantx",
    "platform/base/plantc.cpp includes platform/console/video.h: platform/base/ may not "
    "include platform/console/ (upward)",
    "platform/dosfs/plante.cpp includes platform/console/terminal.h: platform/dosfs/ may not "
    "include platform/console/ (sideways, between two folders of the host layer)",
    "platform/start/plantf.cpp includes textui/screen.h: platform/start/ may not include "
    "textui/ (upward)",
    "pairlists/plantd.cpp includes dioexport/fold.h: pairlists/ may not include dioexport/ "
    "(sideways, between two programs)",
    "platform/: a folder of sources that the table of layers (LAYERS in "
    "tests/include_circles.py) does not name",
]


def copy_sources(root, into):
    for top in {layer.split("/")[0] for layer in check.LAYERS}:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(check.SOURCE_ENDINGS):
                    src = os.path.join(folder, name)
                    dst = os.path.join(into, os.path.relpath(src, root))
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    shutil.copy(src, dst)


def run_check(tree):
    return subprocess.run([sys.executable, os.path.join(HERE, "include_circles.py"), tree],
                          capture_output=True, text=True)


def main():
    root = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tree:
        copy_sources(root, tree)
        clean = run_check(tree)
        if clean.returncode != 0:
            failures.append("the tree as it is is refused:\n%s" % clean.stdout)
        for path, text in PLANTS.items():
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        planted = run_check(tree)
        if planted.returncode != 1:
            failures.append("the planted faults gave exit code %d" % planted.returncode)
        lines = planted.stdout.splitlines()
        for refusal in REFUSALS:
            if refusal not in lines:
                failures.append("not refused: %s" % refusal)
        if len(lines) != len(REFUSALS):
            failures.append("the check said more or less than the planted faults")
        if failures:
            failures.append("the check said:\n%s" % planted.stdout)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
