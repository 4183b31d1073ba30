#!/usr/bin/env bash
# Checks that formatting the C++ sources with the tree's .clang-format
# changes nothing, and names the files it would change.
#
#   format_check.sh SOURCE-DIR [CLANG-FORMAT]
#
# Exit 77 (skipped) when clang-format is not installed.
set -uo pipefail
src=$1 clang_format=${2:-clang-format}
command -v "$clang_format" >/dev/null || { echo "skipped: $clang_format is not installed"; exit 77; }
cd "$src" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort)
fi
changed=()
for f in "${files[@]}"; do
  "$clang_format" --style=file --dry-run --Werror "$f" 2>/dev/null || changed+=("$f")
done
if [ ${#changed[@]} -gt 0 ]; then
  echo "clang-format would change ${#changed[@]} of ${#files[@]} files:" >&2
  printf '  %s\n' "${changed[@]}" >&2
  echo "Run: clang-format -i \$(git ls-files '*.cpp' '*.h')" >&2
  exit 1
fi
echo "ok: ${#files[@]} files formatted"
