#!/usr/bin/env bash
# Sets everything up and starts pixshell (a window when a display is there,
# else the terminal) in the demo folder build/demo: drive C is that folder,
# with the compressor pixtrim.exe and sample GIFs; drive D is the host's root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
bash "$here/setup.sh"
# The tests need what only scripts/test.sh installs.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXSHELL_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target pixshell demo
demo="$root/build/demo"
# Files named for a headless run stay where they were meant once we change folder.
for var in PIXSHELL_KEYS PIXSHELL_SNAPDIR PIXSHELL_TRACE PIXSHELL_RECORD PIXSHELL_CAST; do
  value="${!var:-}"
  if [ -n "$value" ] && [ "${value#/}" = "$value" ]; then
    export "$var=$PWD/$value"
  fi
done
export PIXSHELL_DRIVES="${PIXSHELL_DRIVES:-C=$demo,D=/}"
cd "$demo"
exec "$root/build/pixshell"
