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
