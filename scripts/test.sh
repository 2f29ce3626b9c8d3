#!/usr/bin/env bash
# Sets everything up, builds the normal and the sanitizer build, runs every
# test in both, and checks the Debian package built from the normal one.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
bash "$here/setup.sh" --tests
bash "$here/build.sh" "$root/build" -DPIXSHELL_TESTS=ON
# Unoptimised: it compiles in half the time and the sanitizers report more precisely.
bash "$here/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPIXSHELL_SANITIZE=ON -DPIXSHELL_BENCH=OFF
# What a packager's Clang makes of the program and the compressor, warnings as
# errors (half a minute; scripts/build_matrix.sh tries every build type).
CXX=clang++ bash "$here/build.sh" "$root/build-clang" -DCMAKE_BUILD_TYPE=Release -DPIXSHELL_TESTS=OFF -DPIXSHELL_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)") || status=1
(cd "$root/build-asan" && ctest --output-on-failure -j"$(nproc)") || status=1
bash "$here/check_package.sh" "$root/build" || status=1
exit $status
