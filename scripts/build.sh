#!/usr/bin/env bash
# Builds into build/ (or the folder given) with the extra CMake options given.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXSHELL_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
