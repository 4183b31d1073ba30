#!/usr/bin/env python3
"""The shipped programs hold no test seam: no function or variable that the
tests' stand-ins define (failing calls, kept output, key scripts, in-process
runs, and the state they keep), as `nm` lists the seams' library and the
programs. Every symbol the seams' library defines counts, so a seam under a
new name is found as much as an old one; left out are what any code may
hold alike (the C++ library's templates and inline functions, weak symbols)
and names local to a file that the product's own libraries define too (an
anonymous namespace's Term in the terminal and in its stand-in).

Usage: shipped_hooks.py SEAMS_LIBRARY PRODUCT_LIBRARY... -- PROGRAM...
A planted symbol is refused: shipped_hooks.py --self-test."""
import subprocess
import sys

LOCAL = "(anonymous namespace)::"
SHARED_PREFIXES = ("std::", "__gnu_cxx::", "__cxx", "typeinfo", "vtable", "VTT", "construction vtable",
                   "guard variable", ".")


def defined(nm_lines):
    """The symbols an nm listing defines, strong ones only."""
    names = set()
    for line in nm_lines:
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] in ("U", "w", "v", "W", "V"):
            continue
        name = parts[2]
        if name.startswith(SHARED_PREFIXES):
            continue
        names.add(name.split(" [clone", 1)[0])
    return names


def seam_symbols(seam_lines, product_lines):
    """What the seams define and the product does not define by itself."""
    product = defined(product_lines)
    return {n for n in defined(seam_lines) if not (n.startswith(LOCAL) and n in product)}


def nm(path):
    return subprocess.run(["nm", "-C", "--defined-only", path], capture_output=True, text=True,
                          check=True).stdout.splitlines()


def self_test():
    seams = ["0000 T FailHostCall(char const*, int, int)",
             "0000 b (anonymous namespace)::Fault",
             "0000 t (anonymous namespace)::Term",
             "0000 W std::vector<int, std::allocator<int> >::~vector()",
             "0000 T SomeNewSeam()"]
    product = ["0000 b (anonymous namespace)::Term", "0000 T FileCreate(Text const&, Place)"]
    symbols = seam_symbols(seams, product)
    program = ["0000 T FileCreate(Text const&, Place)", "0000 b (anonymous namespace)::Term",
               "0000 W std::vector<int, std::allocator<int> >::~vector()",
               "0000 T SomeNewSeam()", "0000 b (anonymous namespace)::Fault"]
    found = defined(program) & symbols
    if found != {"SomeNewSeam()", "(anonymous namespace)::Fault"}:
        print("the check misses or invents seams:", sorted(found))
        return 1
    return 0


def main(args):
    if args == ["--self-test"]:
        return self_test()
    cut = args.index("--")
    seams, products, programs = args[0], args[1:cut], args[cut + 1:]
    product_lines = [line for lib in products for line in nm(lib)]
    symbols = seam_symbols(nm(seams), product_lines)
    if len(symbols) < 20:
        print(f"{seams}: only {len(symbols)} symbols of the seams were found")
        return 1
    bad = 0
    for program in programs:
        for name in sorted(defined(nm(program)) & symbols):
            print(f"{program}: holds the test seam {name}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
