#!/usr/bin/env bash
# Records the README's first job (doc/first-job.keys) as doc/first-job.gif:
# the built Shell runs the key script headless in a fresh copy of the demo
# folder, with PIXSHELL_CAST writing the animation.
#   scripts/make_first_job_gif.sh [BUILD_DIR [OUT.gif [SNAPSHOT_DIR]]]
# BUILD_DIR defaults to build/, OUT.gif to doc/first-job.gif; the snapshots
# the key script takes go into SNAPSHOT_DIR when it is given.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/doc/first-job.gif}
snaps=${3:-}

if [ ! -x "$build/pixshell" ] || [ ! -x "$build/demo/pixtrim.exe" ]; then
  echo "make_first_job_gif.sh: build pixshell and the demo first (cmake --build $build)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo as the build made it, without a usage log or archives of earlier runs.
mkdir -p "$work/demo/samples"
cp "$build/demo/pixtrim.exe" "$work/demo/"
cp "$build/demo/samples/"*.gif "$build/demo/samples/LICENCE.txt" "$work/demo/samples/"
if [ -z "$snaps" ]; then snaps="$work/snaps"; fi
mkdir -p "$snaps"

status=0
(
  cd "$work/demo"
  exec env -u PIXSHELL_RECORD -u PIXSHELL_TRACE -u PIXSHELL_PATH -u COMSPEC \
    PIXSHELL_CONSOLE=headless PIXSHELL_KEYS="$root/doc/first-job.keys" PIXSHELL_SNAPDIR="$snaps" \
    PIXSHELL_CAST="$work/first-job.gif" PIXSHELL_DRIVES="C=$work/demo,D=/" PIXSHELL_LPT1="$work/lpt1" \
    "$build/pixshell"
) || status=$?
# The key script is used up at its end: status 3.
if [ "$status" -ne 3 ]; then
  echo "make_first_job_gif.sh: pixshell ended with status $status, not at the key script's end" >&2
  exit 1
fi
mv -f "$work/first-job.gif" "$out"
echo "$out: $(stat -c %s "$out") bytes"
