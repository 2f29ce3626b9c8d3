#!/usr/bin/env bash
# `cmake --install` as a user runs it: every file where Debian has it, nothing
# else and nothing outside the prefix (DESTDIR honoured), and a prefix moved
# as a whole still runs, its window module found relative to the program.
#   install_tree_test.sh CMAKE BUILD_FOLDER SOURCE_FOLDER WITH_PIXTRIM(0|1)
set -euo pipefail
cmake=$1 build=$2 source=$3 with_pixtrim=$4
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expected() {
  local prefix=$1
  {
    echo "$prefix/bin/pixshell"
    if [ "$with_pixtrim" = 1 ]; then
      echo "$prefix/bin/pixtrim"
      echo "$prefix/bin/pixshell-demo"
      for f in sunset.gif mandel.gif spinner.gif LICENCE.txt; do
        echo "$prefix/share/pixshell/demo/samples/$f"
      done
    fi
    echo "$prefix/lib/pixshell/modules/pixshell-window.so"
    for page in "$source"/doc/*.1; do echo "$prefix/share/man/man1/$(basename "$page").gz"; done
    echo "$prefix/share/doc/pixshell/README.md"
    echo "$prefix/share/doc/pixshell/copyright"
    echo "$prefix/share/doc/pixshell/changelog.gz"
    echo "$prefix/share/applications/pixshell.desktop"
    echo "$prefix/share/icons/hicolor/64x64/apps/pixshell.png"
  } | sort
}
installed() { (cd "$1" && find . -type f -o -type l | sed 's|^\./|/|' | sort); }

# A staged install: everything below DESTDIR, under the prefix.
DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/pix >"$work/log" || { cat "$work/log"; exit 1; }
diff <(expected /opt/pix) <(installed "$work/stage") >&2 || fail "staged install: files differ (< expected, > installed)"

# A plain install, then the whole prefix moved elsewhere.
"$cmake" --install "$build" --prefix "$work/first/usr" >"$work/log" || { cat "$work/log"; exit 1; }
diff <(expected /usr) <(installed "$work/first") >&2 || fail "install: files differ (< expected, > installed)"
mkdir "$work/moved"
mv "$work/first/usr" "$work/moved/prefix"
p="$work/moved/prefix"
[ -x "$p/bin/pixshell" ] || fail "bin/pixshell is not executable"
version=$("$p/bin/pixshell" --version) || fail "--version failed"
[[ "$version" =~ ^pixshell\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said \"$version\""
bash "$here/window_opens.sh" "$p/bin/pixshell" || fail "the moved program opens no window"

# The demo command makes the user's demo folder, keeps what is there already,
# and starts the Shell in it with the compressor located.
if [ "$with_pixtrim" = 1 ]; then
  demo="$work/home/demo"
  mkdir -p "$demo/samples"
  echo "mine" > "$demo/samples/sunset.gif"
  printf 'b\nsnap form\nx\nq\n' > "$work/demo.keys"
  (cd "$work" && PIXSHELL_DEMO="$demo" PIXSHELL_CONSOLE=headless PIXSHELL_KEYS=demo.keys \
     PIXSHELL_SNAPDIR=. PIXSHELL_RECORD=demo.record PIXSHELL_CAST=demo.cast.gif PIXSHELL_LPT1= \
     "$p/bin/pixshell-demo") || fail "pixshell-demo did not end with QUIT"
  # A recording named relative to where the user typed the command lands there.
  for f in demo.record demo.cast.gif; do
    [ -s "$work/$f" ] || fail "pixshell-demo did not write $f where it was started"
  done
  grep -q "SOURCE DRIVE" "$work/form.txt" 2>/dev/null || fail "the demo's compressor was not located"
  cmp -s "$p/bin/pixtrim" "$demo/pixtrim.exe" || fail "the demo holds no copy of the compressor"
  [ "$(cat "$demo/samples/sunset.gif")" = mine ] || fail "the demo replaced a file of the user's"
  [ -s "$demo/samples/spinner.gif" ] || fail "the demo's samples were not copied"
  # A demo folder that cannot be made is named, with what to do, before anything starts.
  said=$(PIXSHELL_DEMO="$work/demo.keys/demo" PIXSHELL_CONSOLE=headless PIXSHELL_KEYS="$work/demo.keys" \
           "$p/bin/pixshell-demo" 2>&1) && fail "pixshell-demo went on without its demo folder"
  [[ "$said" == "pixshell-demo: cannot make the demo folder $work/demo.keys/demo; set PIXSHELL_DEMO"* ]] \
    || fail "pixshell-demo said \"$said\" of a demo folder it cannot make"
fi

# The window check fails when the module is not where the program looks.
mv "$p/lib/pixshell/modules/pixshell-window.so" "$work/aside.so"
if bash "$here/window_opens.sh" "$p/bin/pixshell" 2>/dev/null; then fail "a window opened without its module"; fi
mv "$work/aside.so" "$p/lib/pixshell/modules/pixshell-window.so"

# The installed manual pages read without a warning from man.
for page in "$p"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot read $page"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
desktop-file-validate "$p/share/applications/pixshell.desktop" >&2 || fail "desktop entry not valid"
[ "$(identify -format '%m %wx%h' "$p/share/icons/hicolor/64x64/apps/pixshell.png")" = "PNG 64x64" ] \
  || fail "the icon is no 64x64 PNG"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "install tree: complete, relocatable"
