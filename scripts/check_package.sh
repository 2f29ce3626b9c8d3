#!/usr/bin/env bash
# Builds the .deb from a build folder and checks it as a Debian machine meets
# it: lintian finds no error, `apt-get install ./pixshell_*.deb` installs it
# with its dependencies, the program answers, its manual page, desktop entry
# and window are there, and `apt-get remove pixshell` takes it all away again.
# Needs root (or sudo), no display and no standard input.
#   bash scripts/check_package.sh [BUILD_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
say() { echo "check_package: $*"; }

# Installing is machine-wide: one check at a time, from whichever worktree.
lock=/tmp/pixshell-package-check.lock
[ -e "$lock" ] || : >>"$lock"
exec 9<"$lock"
flock 9

if dpkg-query -W -f='${Status}' pixshell 2>/dev/null | grep -q ' installed$'; then
  say "skipped: pixshell is installed on this machine, and the check would replace and then remove it"
  exit 0
fi

work="$(mktemp -d)"
installed=0
cleanup() {
  [ "$installed" = 0 ] || $sudo apt-get remove -y -q pixshell >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/pixshell_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { say "cpack made no single pixshell_*.deb"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)

lint=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lint=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lint" = 0 ] || { say "lintian reports errors"; exit 1; }

chmod 755 "$work"  # apt's unprivileged download user reads the file from here
export DEBIAN_FRONTEND=noninteractive
installed=1
$sudo apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$deb" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; exit 1; }
mapfile -t files < <(dpkg-query -L pixshell)

failures=0
fail() { say "FAIL: $*" >&2; failures=$((failures + 1)); }
answer=$(PATH=/usr/bin:/bin pixshell --version) || fail "pixshell --version failed"
[ "$answer" = "pixshell $version" ] || fail "pixshell --version said \"$answer\", not \"pixshell $version\""
[ "$(man -w pixshell)" = /usr/share/man/man1/pixshell.1.gz ] || fail "man -w pixshell finds no page"
desktop-file-validate /usr/share/applications/pixshell.desktop || fail "desktop entry not valid"
bash "$root/tests/install/window_opens.sh" /usr/bin/pixshell || fail "the installed program opens no window"

# The desktop menu's command as a user's session starts it: in the home
# folder, with nothing set up, the README's first job on a sample copied there.
# A user (nobody, when this runs as root) cannot write beside /usr/bin/pixtrim:
# the compressor says so and still compresses.
user_run=()
if [ "$(id -u)" -eq 0 ]; then user_run=(runuser -u nobody --); fi
home="$work/home"
mkdir -p "$home/snaps"
cp /usr/share/pixshell/demo/samples/sunset.gif "$home/"
dos_home=$(printf '%s' "${home#/}" | tr / '\\')
printf '%s\n' b c "text $dos_home" '<Enter>' 'text sunset.gif' '<Enter>' c "text $dos_home" '<Enter>' \
  'text small.gif' '<Enter>' 'snap job' '<Enter>' q >"$home/keys"
[ "$(id -u)" -ne 0 ] || chown -R nobody "$home"
# A log that root's own runs left beside the program is not this job's doing:
# only a change made by the user's job counts.
log_before=$(cksum /usr/bin/pixtrim.use 2>/dev/null || true)
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/pixshell.desktop | head -n 1)
read -r -a exec_words <<<"$exec_line"
status=0
(cd "$home" && "${user_run[@]}" env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
   PIXSHELL_CONSOLE=headless PIXSHELL_KEYS="$home/keys" PIXSHELL_SNAPDIR="$home/snaps" \
   PIXSHELL_TRACE="$home/trace" PIXSHELL_LPT1= "${exec_words[@]}" >"$home/output" 2>&1) || status=$?
if [ "$status" != 0 ]; then
  fail "the desktop entry's command ($exec_line) ended with status $status: $(cat "$home/output")"
elif ! grep -q " Exec /usr/bin/pixtrim -b $home/sunset.gif $home/small.gif\$" "$home/trace"; then
  fail "the desktop entry's command did not run the installed compressor: $(grep -E ' (Run|Exec) ' "$home/trace" || true)"
elif ! gifsicle --info "$home/small.gif" >/dev/null 2>&1; then
  fail "the first job from the desktop entry made no archive: $(cat "$home/snaps/job.txt" 2>/dev/null)"
fi
if [ "$(id -u)" -eq 0 ] && [ "$(cksum /usr/bin/pixtrim.use 2>/dev/null || true)" != "$log_before" ]; then
  fail "a user's job wrote the usage log /usr/bin/pixtrim.use"
fi

$sudo apt-get remove -y -q -o DPkg::Lock::Timeout=600 pixshell >"$work/remove.log" 2>&1 \
  || { cat "$work/remove.log"; exit 1; }
installed=0
state=$(dpkg-query -W -f='${Status}' pixshell 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = "unknown ok not-installed" ] || fail "after removal dpkg still has pixshell: $state"
for f in "${files[@]}"; do
  if [ -L "$f" ] || { [ -e "$f" ] && [ ! -d "$f" ]; }; then fail "left behind: $f"; fi
done
for d in /usr/lib/pixshell /usr/share/doc/pixshell; do
  [ ! -e "$d" ] || fail "left behind: $d"
done

[ "$failures" = 0 ] || exit 1
say "$(basename "$deb"): lintian without errors, installed, ran, removed without a trace"
