#!/usr/bin/env bash
# Sets everything up and starts pixshell (a window when a display is there,
# else the terminal).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
bash "$here/setup.sh"
# The tests need what only scripts/test.sh installs.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXSHELL_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target pixshell
exec "$root/build/pixshell"
