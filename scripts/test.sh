#!/usr/bin/env bash
# Sets everything up, builds the normal and the sanitizer build, runs every
# test in both (the kept fuzz inputs and the whole-screen checks among them),
# and checks the Debian package built from the normal one.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
bash "$here/setup.sh" --tests
cd "$root"
# The sanitizer build is unoptimised: it compiles in half the time and the
# sanitizers report more precisely. The clang build is what a packager's Clang
# makes of the program and the compressor, warnings as errors (half a minute;
# scripts/build_matrix.sh tries every build type).
for preset in normal asan clang; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
done
status=0
bash "$here/check_format.sh" || status=1
ctest --preset normal -j"$(nproc)" || status=1
ctest --preset asan -j"$(nproc)" || status=1
bash "$here/check_package.sh" "$root/build" || status=1
exit $status
