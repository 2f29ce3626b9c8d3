#!/usr/bin/env bash
# Builds into build/ (or the folder given) with the extra CMake options given.
#   bash scripts/build.sh [FOLDER] [-DOPTION=VALUE...]
# build/, build-asan/ and build-clang/ are the presets "normal", "asan" and
# "clang" (CMakePresets.json); any other folder is a RelWithDebInfo build of
# its own. Warnings are errors in all of them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dir=${1:-build}
shift || true
case "$(realpath -m "$dir")" in
  "$root/build") preset=normal ;;
  "$root/build-asan") preset=asan ;;
  "$root/build-clang") preset=clang ;;
  *) preset="" ;;
esac
if [ -n "$preset" ]; then
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
else
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXSHELL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
fi
