#!/usr/bin/env bash
# Checks what a packager gets from the build: the files `cmake --install`
# puts under a temporary DESTDIR, the installed programs' --version and
# --help, the installed manual pages; or the Debian package that
# dpkg-buildpackage builds from a copy of the source tree, its control
# fields, its file list, the programs run from it, and its lint; or that
# the build of the three programs alone (`make run`, the package) reads
# nothing but what scripts/install-deps --programs installs; or that the
# build refuses a Debian changelog of another version than its own.
#
#   check_install.sh tree|deb|programs|version BUILD-DIR VERSION SOURCE-DIR
#
# The expected file list is files.txt beside this script, relative to the
# prefix. Exit 77 (skipped) for the package when the Debian tools are missing.
set -euo pipefail
mode=$1 build=$2 version=$3 source=$4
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

# The expected files of one kind of install (tree or deb), sorted.
expected_files() {
  local multiarch
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
  awk -v kind="$1" '/^#/ {next} NF == 1 {print $1} NF == 2 && $1 == kind {print $2}' \
    "$here/files.txt" | sed "s|@MULTIARCH@|$multiarch|" | LC_ALL=C sort
}

same_list() {
  local what=$1 kind=$2 got=$3
  if ! diff -u <(expected_files "$kind") "$got" >"$work/diff"; then
    fail "$what differs from files.txt (- expected, + found):"
    cat "$work/diff" >&2
  fi
}

check_program() {
  local prog=$1 out
  # No controlling terminal and no standard input, as in a script or a pipe.
  if ! out=$(setsid -w "$prog" --version </dev/null 2>"$work/err"); then
    fail "$prog --version exits non-zero: $(cat "$work/err")"
  elif [ "${out%%$'\n'*}" != "$(basename "$prog") (calctools) $version" ]; then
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
  # The window follows the locale and NO_COLOR: the two programs that draw say so.
  if [ "$name" != Calcpack ]; then
    for variable in LC_CTYPE NO_COLOR; do
      zcat "$page" | sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' | grep -q "$variable" ||
        fail "$page: ENVIRONMENT does not name $variable"
    done
  fi
  for s in "${sections[@]}"; do
    zcat "$page" | grep -qx "\.SH \"\?$s\"\?" || fail "$page: no section $s"
  done
  zcat "$page" | head -1 | grep -q "\"calctools $version\"" ||
    fail "$page: the title line does not name calctools $version: $(zcat "$page" | head -1)"
  zcat "$page" | grep -q 'GPL-2.0-or-later' || fail "$page: does not name the licence"
  zcat "$page" | grep -qx '\.BR tilp (1)' || fail "$page: SEE ALSO does not name tilp(1)"
}

check_tree() {
  local root=$work/root
  mkdir -p "$root/usr/share/man"
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "cmake --install failed"; return; }
  list_files "$root/usr" >"$work/installed"
  same_list "the installed files" tree "$work/installed"
  for prog in dioexport pairlists Calcpack; do
    [ -x "$root/usr/bin/$prog" ] && check_program "$root/usr/bin/$prog"
  done
  for page in "$root"/usr/share/man/man1/*.1.gz; do check_page "$page"; done

  # `make uninstall` removes every file the install put in place, as listed
  # in the build folder's install manifest, and every folder it made; the
  # one folder that was there before the install stays, empty as it was.
  make -s -C "$source" uninstall RUN_BUILD="$build" DESTDIR="$root" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "make uninstall failed"; return; }
  local left
  left=$(cd "$root" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
  [ "$left" = "./usr ./usr/share ./usr/share/man " ] ||
    fail "make uninstall left: $left"
}

field() { dpkg-deb -f "$1" "$2"; }

check_deb() {
  for tool in dpkg-buildpackage dpkg-deb dh lintian; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  # dpkg-buildpackage builds in the source tree and leaves its results beside
  # it, so it runs on a copy without the build folders.
  mkdir "$work/src"
  (cd "$source" && find . -mindepth 1 -maxdepth 1 ! -name '.git' ! -name 'build*' ! -name 'obj-*' \
    -exec cp -a {} "$work/src/" \;)
  (cd "$work/src" && debian/rules clean >/dev/null 2>&1 &&
    DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "dpkg-buildpackage failed"; return; }
  local arch deb
  arch=$(dpkg --print-architecture)
  deb=$work/calctools_${version}_$arch.deb
  [ -f "$deb" ] || { fail "no $(basename "$deb"); the build made: $(ls "$work")"; return; }

  [ "$(field "$deb" Package)" = calctools ] || fail "Package: $(field "$deb" Package)"
  [ "$(field "$deb" Version)" = "$version" ] || fail "Version: $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(field "$deb" Architecture)"
  [ "$(field "$deb" Section)" = utils ] || fail "Section: $(field "$deb" Section)"
  [ "$(field "$deb" Suggests)" = tilp2 ] || fail "Suggests: $(field "$deb" Suggests)"
  field "$deb" Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
    fail "Maintainer is not \"Name <address>\": $(field "$deb" Maintainer)"
  local description
  description=$(field "$deb" Description)
  [ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] ||
    fail "Description has no long description: $description"
  # Found by what it reads and what it writes for: a search for any of them
  # (apt search anki) lists the package.
  for word in Anki Mnemosyne Quizlet CSV TI-89 "TI-92 Plus" "Voyage 200"; do
    grep -qF "$word" <<<"$description" || fail "Description does not name $word"
  done
  # Computed from the programs' shared libraries, so the C and C++ runtimes
  # are always among them, each with a version.
  local depends
  depends=$(field "$deb" Depends)
  for lib in libc6 libstdc++6; do
    printf '%s\n' "$depends" | grep -Eq "(^|, )${lib//+/\\+} \(>= [^)]+\)" ||
      fail "Depends lacks a versioned $lib: $depends"
  done
  # glib is loaded on first need, never linked: the package names it itself.
  printf '%s\n' "$depends" | grep -Eq '(^|, )libglib2\.0-0($|[ ,])' ||
    fail "Depends lacks libglib2.0-0: $depends"
  # The sending library links the link libraries; their package brings the
  # udev rule that gives the cables to the user at the machine.
  for lib in libticalcs2-13 libticables2-8; do
    printf '%s\n' "$depends" | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $depends"
  done

  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
  same_list "the package's files" deb "$work/packaged"
  dpkg-deb -x "$deb" "$work/unpacked"
  for prog in dioexport pairlists Calcpack; do
    [ -x "$work/unpacked/usr/bin/$prog" ] && check_program "$work/unpacked/usr/bin/$prog"
  done
  for page in "$work"/unpacked/usr/share/man/man1/*.1.gz; do check_page "$page"; done

  # No tag at all, down to the pedantic ones, but those the package itself
  # would override with a reason (debian/calctools.lintian-overrides); the
  # .changes brings in the debug symbols' package and the .buildinfo too.
  if ! lintian --pedantic -I --fail-on error,warning,info,pedantic \
    "$work/calctools_${version}_$arch.changes" >"$work/lint" 2>&1; then
    fail "lintian reports:"
    grep -v '^running with root privileges' "$work/lint" >&2
  fi
}

# The programs built alone in a fresh folder: configuring looks for no test
# library, and every header and library the build reads belongs to a package
# of the programs' set or to one those depend on.
check_programs() {
  for tool in dpkg-query apt-cache ldd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  local out=$work/programs
  { cmake -S "$source" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF &&
    cmake --build "$out" -j "$(nproc)"; } >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "the programs' build failed"; return; }
  local found
  found=$(grep -iE '^[^/#].*(gtest|benchmark|vterm)' "$out/CMakeCache.txt" || true)
  [ -z "$found" ] || fail "configuring the programs alone looked for test libraries: $found"

  "$source/scripts/install-deps" --programs --list >"$work/set"
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $(cat "$work/set") 2>/dev/null |
    sed -n 's/^<\?\([^ >]*\)>\?$/\1/p' | sed 's/:.*//' | LC_ALL=C sort -u >"$work/allowed"
  # The files read: the compiler's dependency lists and the linked libraries.
  find "$out" -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/' |
    grep -v "^$source/\|^$out/" >"$work/read" || true
  for prog in dioexport pairlists Calcpack pairlists-decks.so calcpack-send.so; do
    ldd "$out/$prog" | sed -n 's|.* => \(/[^ ]*\) .*|\1|p'
  done >>"$work/read"
  # dpkg knows a file by the path its package gave, which on a merged /usr
  # may be the one without /usr or the one with it.
  LC_ALL=C sort -u "$work/read" | xargs -r realpath -s -m | LC_ALL=C sort -u >"$work/paths"
  owners() { xargs -r dpkg-query -S 2>"$work/unowned" | grep -v '^diversion' | sed 's/: .*//; s/, /\n/g'; }
  { owners <"$work/paths" || true; } >"$work/owners"
  sed -n 's/^dpkg-query: no path found matching pattern //p' "$work/unowned" |
    sed 's|^/usr/|/|; t; s|^/|/usr/|' >"$work/other-paths"
  { owners <"$work/other-paths" || true; } >>"$work/owners"
  local unowned
  unowned=$(sed -n 's/^dpkg-query: no path found matching pattern //p' "$work/unowned")
  [ -z "$unowned" ] || fail "the programs' build reads files of no package: $unowned"
  sed -i 's/:.*//' "$work/owners"
  LC_ALL=C sort -u -o "$work/owners" "$work/owners"
  local outside
  outside=$(LC_ALL=C comm -23 "$work/owners" "$work/allowed")
  [ -z "$outside" ] ||
    fail "the programs' build reads files of packages outside scripts/install-deps --programs:" \
      "$outside"
}

# The version lives in project() alone: configuring with a changelog whose
# latest entry names another one fails and names both.
check_version() {
  local tree=$work/version
  mkdir -p "$tree/debian"
  cp "$source/CMakeLists.txt" "$tree/"
  sed "1s/($version)/(9.9.9)/" "$source/debian/changelog" >"$tree/debian/changelog"
  if cmake -S "$tree" -B "$tree/build" -DBUILD_TESTING=OFF >"$work/log" 2>&1; then
    fail "configuring with a changelog of version 9.9.9 succeeds"
  elif ! tr -s ' \n' '  ' <"$work/log" | grep -q "(9\.9\.9).*not version $version of project()"; then
    fail "configuring with a changelog of version 9.9.9 fails, but not on the version:"
    cat "$work/log" >&2
  fi
}

case $mode in
  tree) check_tree ;;
  deb) check_deb ;;
  programs) check_programs ;;
  version) check_version ;;
  *) echo "usage: $0 tree|deb|programs|version BUILD-DIR VERSION SOURCE-DIR" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ok"
