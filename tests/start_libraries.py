#!/usr/bin/env python3
"""The programs load only the C and C++ runtimes at start: what else they
need (glib's Unicode tables, the package readers) is loaded on first need.
Checked with ldd on the built programs; the sanitizers' own runtimes are
allowed beside them. Then the first need itself, as the loader reports it:
Calcpack packaging accented letters of Latin-1 loads no glib, and packaging
a letter followed by a combining mark, which must be composed, does; no
packaging loads the sending library or the link libraries, which only a
send does.

  tests/start_libraries.py BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

RUNTIMES = {"libstdc++", "libgcc_s", "libc", "libm", "ld-linux-x86-64", "linux-vdso"}
SANITIZERS = {"libasan", "libubsan", "liblsan", "libtsan"}


def start_libraries(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        word = line.split()[0] if line.split() else ""
        base = re.sub(r"\.so(\..*)?$", "", os.path.basename(word))
        if base:
            names.add(base)
    return names


def loaded_while_packing(calcpack, text):
    """The files the loader opens while Calcpack packages text (UTF-8)."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "x.dat"), "wb") as f:
            f.write(b"\x00T89:fr\\en|" + text.encode() + b"|\x00\x2d")
        run = subprocess.run([calcpack, "--charset=utf8", "x.dat", "x.89s", "main"], cwd=tmp,
                             env=dict(os.environ, LD_DEBUG="files"), capture_output=True,
                             text=True)
        if run.returncode != 0:
            raise SystemExit("Calcpack failed on %r: %s" % (text, run.stderr[-500:]))
        return run.stderr


def main():
    build = os.path.abspath(sys.argv[1])
    failed = False
    for program in ("dioexport", "pairlists", "Calcpack"):
        extra = start_libraries(os.path.join(build, program)) - RUNTIMES - SANITIZERS
        if extra:
            print("%s loads at start: %s" % (program, ", ".join(sorted(extra))))
            failed = True
    calcpack = os.path.join(build, "Calcpack")
    for text, needs in (("\u00e9t\u00e9:summer|\u00e9\u00e8\u00e7:x", False),
                        ("e\u0301te:summer", True)):
        loaded = loaded_while_packing(calcpack, text)
        if ("file=libglib" in loaded) != needs:
            print("Calcpack %s glib for %r" % ("does not load" if needs else "loads", text))
            failed = True
        for link in ("calcpack-send", "libticalcs", "libticables", "libusb"):
            if "file=" in loaded and re.search(r"file=\S*" + link, loaded):
                print("Calcpack loads %s to package %r" % (link, text))
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
