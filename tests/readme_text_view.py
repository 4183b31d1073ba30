#!/usr/bin/env python3
"""The README's picture of the Text Editor is what tools/text-editor-view
draws of the example text it names: the text variable `pairlists --text`
makes of the example lists, with the programs of the build on PATH.

  readme_text_view.py SOURCE_ROOT BUILD_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile

source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
env = dict(os.environ, PATH=build + ":/usr/bin:/bin")
env.pop("COMSPEC", None)

with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
    readme = f.read().split("\n")
named = next(n for n, line in enumerate(readme) if "(`tools/text-editor-view animaux.89t`)" in line)
start = readme.index("```", named) + 1
picture = readme[start : readme.index("```", start)]

with tempfile.TemporaryDirectory() as work:
    for name in ("francais.txt", "english.txt"):
        shutil.copy(os.path.join(source, "examples", name), work)
    subprocess.run(["pairlists", "--text", "francais.txt", "english.txt", "animaux"], cwd=work,
                   env=env, check=True, stdin=subprocess.DEVNULL, capture_output=True)
    drawn = subprocess.run([os.path.join(source, "tools", "text-editor-view"), "animaux.89t"],
                           cwd=work, env=env, check=True, capture_output=True, text=True)

if drawn.stdout.split("\n")[:-1] != picture:
    sys.exit("the README's picture of the Text Editor is stale; tools/text-editor-view draws:\n" +
             drawn.stdout)
