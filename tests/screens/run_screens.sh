#!/usr/bin/env bash
# Runs the whole-screen checks: each NNN-topic.keys key script drives the
# headless Shell, and every screen it snaps must read as NNN-topic/NAME.txt.
#   bash tests/screens/run_screens.sh [--update] [--keep DIR] [--shell PIXSHELL] [--demo DEMO_DIR] [FILE.keys...]
# Without files it runs every script here. --update writes what the Shell
# showed as the expected screens (after a deliberate change: read the diff);
# --keep copies each run's snapshots, PNGs included, into DIR/NNN-topic.
#
# A script sets up its machine in comment lines the key-script reader skips:
#   # setup drive X            drive X: as an empty folder
#   # setup folder X:\PATH     a folder (and its drive)
#   # setup file X:\PATH TEXT  a line TEXT (CR LF) added to a file
#   # setup demo X:\PATH       the demo's compressor and sample pictures there
#   # setup start X:\PATH      the Shell starts in this folder (default: C:\)
#   # setup status N           the exit status the run must end with (default 0)
# Every file and folder is dated 1994-03-01 12:00, so listings read the same.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
shell="$root/build/pixshell"
demo="$root/build/demo"
update=0
keep=""
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --update) update=1 ;;
    --keep) keep="$2"; shift ;;
    --shell) shell="$2"; shift ;;
    --demo) demo="$2"; shift ;;
    -*) echo "run_screens: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1") ;;
  esac
  shift
done
[ ${#files[@]} -gt 0 ] || files=("$here"/*.keys)
[ -x "$shell" ] || { echo "run_screens: no Shell at $shell (build first, or give --shell)" >&2; exit 2; }

work="$(mktemp -d /tmp/pixshell-screens-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The host path of a DOS path X:\A\B below the run's drives folder.
host_path() {
  local dos="$1" drive rest
  drive="${dos:0:1}"
  drive="${drive^^}"
  [[ "${dos:1:1}" == ":" && "$drive" == [A-Z] ]] || { echo "run_screens: not a DOS path: $dos" >&2; return 1; }
  rest="${dos:2}"
  rest="${rest#\\}"
  rest="${rest//\\//}"
  mkdir -p "$drives/$drive"
  printf '%s\n' "$drives/$drive${rest:+/$rest}"
}

failures=0
for keys in "${files[@]}"; do
  keys="$(cd "$(dirname "$keys")" && pwd)/$(basename "$keys")"
  topic="$(basename "$keys" .keys)"
  expected="$(dirname "$keys")/$topic"
  run="$work/$topic"
  drives="$run/drives"
  snaps="$run/snaps"
  mkdir -p "$drives" "$snaps"
  start="C:\\"
  want_status=0
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%$'\r'}"
    [[ "$line" == "# setup "* ]] || continue
    read -r what arg rest <<<"${line#\# setup }"
    case "$what" in
      drive) mkdir -p "$drives/${arg^^}" ;;
      folder) mkdir -p "$(host_path "$arg")" ;;
      file) f="$(host_path "$arg")"; mkdir -p "$(dirname "$f")"; printf '%s\r\n' "$rest" >>"$f" ;;
      demo)
        d="$(host_path "$arg")"
        mkdir -p "$d"
        [ -x "$demo/pixtrim.exe" ] || { echo "run_screens: $topic needs the demo at $demo" >&2; exit 2; }
        cp -r "$demo/." "$d/" ;;
      start) start="$arg" ;;
      status) want_status="$arg" ;;
      *) echo "run_screens: $topic: unknown setup \"$what\"" >&2; exit 2 ;;
    esac
  done <"$keys"
  cwd="$(host_path "$start")"
  mkdir -p "$cwd"
  mapping=""
  for d in "$drives"/*/; do
    d="${d%/}"
    mapping="${mapping:+$mapping,}$(basename "$d")=$d"
  done
  find "$drives" -exec touch -h -d '1994-03-01 12:00:00' {} +

  status=0
  (
    cd "$cwd"
    for v in $(compgen -e); do
      case "$v" in PIXSHELL_* | COMSPEC | DISPLAY | WAYLAND_DISPLAY) unset "$v" ;; esac
    done
    export PIXSHELL_CONSOLE=headless PIXSHELL_KEYS="$keys" PIXSHELL_SNAPDIR="$snaps"
    export PIXSHELL_TRACE="$run/trace" PIXSHELL_LPT1="$run/lpt1" PIXSHELL_DRIVES="$mapping"
    exec timeout 60 "$shell" </dev/null >"$run/output" 2>&1
  ) || status=$?
  [ -z "$keep" ] || { mkdir -p "$keep/$topic"; cp "$snaps"/. "$keep/$topic/" -r; }

  problems=()
  [ "$status" = "$want_status" ] || problems+=("ended with status $status, not $want_status: $(head -c 2000 "$run/output")")
  # The screens the script snaps, in its order; the one the console takes
  # when the script runs out.
  mapfile -t names < <(sed -n 's/\r$//; s/^\(snap\|peek\) \(.*[^ \t]\)[ \t]*$/\2/p' "$keys")
  [ "$want_status" != 3 ] || names+=(final)
  for name in "${names[@]}"; do
    got="$snaps/$name.txt"
    want="$expected/$name.txt"
    if [ ! -f "$got" ]; then
      problems+=("no snapshot $name was taken")
    elif [ "$update" = 1 ]; then
      mkdir -p "$expected"
      cmp -s "$got" "$want" || { cp "$got" "$want"; echo "run_screens: $topic/$name.txt written"; }
    elif [ ! -f "$want" ]; then
      problems+=("no expected screen $topic/$name.txt (run with --update to write it)")
    elif ! diff -u --label "expected $topic/$name.txt" --label "shown $name" "$want" "$got" >"$run/diff"; then
      problems+=("screen $name differs:"$'\n'"$(cat "$run/diff")")
    fi
  done
  # An expected screen no script snaps any more is a check that never runs.
  if [ -d "$expected" ]; then
    for want in "$expected"/*.txt; do
      [ -e "$want" ] || continue
      name="$(basename "$want" .txt)"
      printf '%s\n' "${names[@]}" | grep -qxF -- "$name" && continue
      if [ "$update" = 1 ]; then rm "$want"; echo "run_screens: $topic/$name.txt removed"
      else problems+=("$topic/$name.txt is snapped by no script"); fi
    done
  fi

  if [ ${#problems[@]} -eq 0 ]; then
    echo "run_screens: $topic: ${#names[@]} screens as expected"
  else
    failures=$((failures + 1))
    for p in "${problems[@]}"; do echo "run_screens: $topic: $p"; done
  fi
done
[ "$failures" = 0 ]
