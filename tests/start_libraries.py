#!/usr/bin/env python3
"""The programs load only the C and C++ runtimes at start: what else they
need (glib's Unicode tables, the package readers) is loaded on first need. Checked with ldd on the built programs; the sanitizers' own runtimes
are allowed beside them.

  tests/start_libraries.py BUILD_DIR
"""
import os
import re
import subprocess
import sys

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


def main():
    build = sys.argv[1]
    failed = False
    for program in ("dioexport", "pairlists", "Calcpack"):
        extra = start_libraries(os.path.join(build, program)) - RUNTIMES - SANITIZERS
        if extra:
            print("%s loads at start: %s" % (program, ", ".join(sorted(extra))))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
