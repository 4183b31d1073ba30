#!/usr/bin/env python3
"""The shipped programs hold no test seam: no function or variable that the
tests' stand-ins define (failing calls, kept output, key scripts, in-process
runs, and the state they keep), as `nm` lists the seams' library and the
programs. Every symbol the seams' library defines counts, so a seam under a
new name is found as much as an old one; left out are what any code may
hold alike (the C++ library's templates and inline functions, weak symbols)
and names local to a file that the product's own libraries define too (an
anonymous namespace's Term in the terminal and in its stand-in, a constant
of a product header that an unoptimised build keeps in every file, the
compiler's own static constructors).

Usage: shipped_hooks.py SEAMS_LIBRARY PRODUCT_LIBRARY... -- PROGRAM...
A planted symbol is refused: shipped_hooks.py --self-test."""
import subprocess
import sys

LOCAL = "(anonymous namespace)::"
SHARED_PREFIXES = ("std::", "__gnu_cxx::", "__cxx", "typeinfo", "vtable", "VTT", "construction vtable",
                   "guard variable", ".")


def defined(nm_lines, local=None):
    """The symbols an nm listing defines, strong ones only; the names local
    to a file (a lower-case nm type) are also added to local when given."""
    names = set()
    for line in nm_lines:
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] in ("U", "w", "v", "W", "V"):
            continue
        name = parts[2]
        if name.startswith(SHARED_PREFIXES):
            continue
        name = name.split(" [clone", 1)[0]
        names.add(name)
        if local is not None and parts[1].islower():
            local.add(name)
    return names


def seam_symbols(seam_lines, product_lines):
    """What the seams define and the product does not define by itself: a
    name local to a file of the seams counts only when no file of the
    product's libraries defines it too."""
    product = defined(product_lines)
    local = set()
    seams = defined(seam_lines, local)
    return {n for n in seams if not ((n in local or n.startswith(LOCAL)) and n in product)}


def nm(path):
    return subprocess.run(["nm", "-C", "--defined-only", path], capture_output=True, text=True,
                          check=True).stdout.splitlines()


def self_test():
    seams = ["0000 T FailHostCall(char const*, int, int)",
             "0000 b (anonymous namespace)::Fault",
             "0000 t (anonymous namespace)::Term",
             "0000 r SysEntryCount",
             "0000 r SeamOwnConstant",
             "0000 T FileCreate(Text const&, Place)",
             "0000 W std::vector<int, std::allocator<int> >::~vector()",
             "0000 T SomeNewSeam()"]
    product = ["0000 b (anonymous namespace)::Term", "0000 T FileCreate(Text const&, Place)",
               "0000 r SysEntryCount"]
    symbols = seam_symbols(seams, product)
    program = ["0000 T FileCreate(Text const&, Place)", "0000 b (anonymous namespace)::Term",
               "0000 W std::vector<int, std::allocator<int> >::~vector()",
               "0000 r SysEntryCount", "0000 r SeamOwnConstant",
               "0000 T SomeNewSeam()", "0000 b (anonymous namespace)::Fault"]
    found = defined(program) & symbols
    # A global the seams define is theirs even when the product has its name.
    if found != {"SomeNewSeam()", "(anonymous namespace)::Fault", "SeamOwnConstant",
                 "FileCreate(Text const&, Place)"}:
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
