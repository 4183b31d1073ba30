#!/usr/bin/env bash
# Checks what a packager gets from the build: the files `cmake --install`
# puts under a temporary DESTDIR, the installed programs' --version and
# --help, the installed manual pages; or the Debian package cpack builds, its
# control fields and its file list.
#
#   check_install.sh tree|deb BUILD-DIR VERSION
#
# The expected file list is files.txt beside this script, relative to the
# prefix. Exit 77 (skipped) for the package when the Debian tools are missing.
set -euo pipefail
mode=$1 build=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files under a folder, one path a line relative to it, sorted.
list_files() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

same_list() {
  local what=$1 got=$2
  if ! diff -u <(LC_ALL=C sort "$here/files.txt") "$got" >"$work/diff"; then
    fail "$what differs from files.txt (- expected, + found):"
    cat "$work/diff" >&2
  fi
}

check_program() {
  local prog=$1 out
  # No controlling terminal and no standard input, as in a script or a pipe.
  if ! out=$(setsid -w "$prog" --version </dev/null 2>"$work/err"); then
    fail "$prog --version exits non-zero: $(cat "$work/err")"
  elif [ "${out%%$'\n'*}" != "$(basename "$prog") (calctools) $version" ] &&
    [ "$out" != "$(basename "$prog") $version" ]; then
    fail "$prog --version prints \"$out\", not \"$(basename "$prog") (calctools) $version\" first"
  fi
  if ! out=$(setsid -w "$prog" --help </dev/null 2>"$work/err"); then
    fail "$prog --help exits non-zero: $(cat "$work/err")"
  elif [ -z "$out" ]; then
    fail "$prog --help prints nothing on standard output"
  fi
}

check_page() {
  local page=$1 name warnings
  name=$(basename "$page" .1.gz)
  warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  local sections=(NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO")
  [ "$name" = Calcpack ] || sections+=(KEYS)
  for s in "${sections[@]}"; do
    zcat "$page" | grep -qx "\.SH \"\?$s\"\?" || fail "$page: no section $s"
  done
  zcat "$page" | head -1 | grep -q "\"calctools $version\"" ||
    fail "$page: the title line does not name calctools $version: $(zcat "$page" | head -1)"
  zcat "$page" | grep -q 'GPL-2.0-or-later' || fail "$page: does not name the licence"
}

check_tree() {
  local root=$work/root
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "cmake --install failed"; return; }
  list_files "$root/usr" >"$work/installed"
  same_list "the installed files" "$work/installed"
  for prog in dioexport pairlists Calcpack; do
    [ -x "$root/usr/bin/$prog" ] && check_program "$root/usr/bin/$prog"
  done
  for page in "$root"/usr/share/man/man1/*.1.gz; do check_page "$page"; done
}

field() { dpkg-deb -f "$1" "$2"; }

check_deb() {
  for tool in dpkg-deb dpkg-shlibdeps dpkg; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "cpack failed"; return; }
  local arch deb
  arch=$(dpkg --print-architecture)
  deb=$work/out/calctools_${version}_$arch.deb
  [ -f "$deb" ] || { fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"; return; }

  [ "$(field "$deb" Package)" = calctools ] || fail "Package: $(field "$deb" Package)"
  [ "$(field "$deb" Version)" = "$version" ] || fail "Version: $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(field "$deb" Architecture)"
  [ "$(field "$deb" Section)" = utils ] || fail "Section: $(field "$deb" Section)"
  field "$deb" Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
    fail "Maintainer is not \"Name <address>\": $(field "$deb" Maintainer)"
  local description
  description=$(field "$deb" Description)
  [ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] ||
    fail "Description has no long description: $description"
  # Computed from the programs' shared libraries, so the C and C++ runtimes
  # are always among them, each with a version.
  local depends
  depends=$(field "$deb" Depends)
  for lib in libc6 libstdc++6; do
    printf '%s\n' "$depends" | grep -Eq "(^|, )${lib//+/\\+} \(>= [^)]+\)" ||
      fail "Depends lacks a versioned $lib: $depends"
  done

  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
  same_list "the package's files" "$work/packaged"
  dpkg-deb -x "$deb" "$work/unpacked"
  for prog in dioexport pairlists Calcpack; do
    [ -x "$work/unpacked/usr/bin/$prog" ] && check_program "$work/unpacked/usr/bin/$prog"
  done
}

case $mode in
  tree) check_tree ;;
  deb) check_deb ;;
  *) echo "usage: $0 tree|deb BUILD-DIR VERSION" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ok"
