#!/usr/bin/env bash
# Whether a pixshell program opens its window, which needs the window module
# it finds relative to itself. No display is needed: SDL draws off screen.
#   window_opens.sh PROGRAM    status 0 once the main menu's screen is set up
set -euo pipefail
program="$(realpath "$1")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
(
  cd "$dir"
  unset DISPLAY WAYLAND_DISPLAY
  # The display and sound libraries leave blocks behind that a sanitizer
  # build's leak checker would report.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
  export PIXSHELL_CONSOLE=window SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  export PIXSHELL_TRACE="$dir/trace" PIXSHELL_LPT1=
  exec "$program" </dev/null >"$dir/output" 2>&1
) &
pid=$!
opened=1
for _ in $(seq 400); do
  if grep -q ' Mode graphics$' "$dir/trace" 2>/dev/null; then opened=0; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ "$opened" = 0 ] || cat "$dir/output" >&2
exit "$opened"
