#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says; prints
# what clang-format would change and fails if it would change anything.
#   bash scripts/check_format.sh [FILE...]
# To lay a file out that way: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 2; }
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
fi
[ ${#files[@]} -gt 0 ] || exit 0
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 4 clang-format --dry-run -Werror --style=file
