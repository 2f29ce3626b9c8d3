#!/usr/bin/env bash
# Sets everything up and starts pixshell (a window when a display is there,
# else the terminal).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
bash "$here/build.sh" "$here/../build"
exec "$here/../build/pixshell"
