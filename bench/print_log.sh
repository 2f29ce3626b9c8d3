#!/usr/bin/env bash
# Printing a 200 MB usage log of 2 million lines to a file printer, headless:
# peak memory of pixshell (goal: under 16 MB) and its time against
# `fold -w 80` over the same file (goal: at most twice as long).
# Then logs of unusual shape, each printed or viewed once, with time and peak
# memory (goal for each: under 16 MB, and about the time of its bytes as text):
# 16 MB of NULs between two lines, one 128 MB line without CR, the same line
# with LF line ends, a log that grows by LF-ended lines while it is printed,
# and a 2 GB sparse log whose first page is shown.
# Usage: bench/print_log.sh [path/to/pixshell]   (default: build/pixshell)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-${PIXSHELL_BINARY:-$here/build/pixshell}}"
[ -x "$bin" ] || { echo "no pixshell binary at $bin (build first)" >&2; exit 1; }
bin="$(realpath "$bin")"
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

work="$(mktemp -d /tmp/pixshell-print-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/TOOLS"
printf '#!/bin/sh\n' > "$work/c/TOOLS/pixtrim.exe"
chmod +x "$work/c/TOOLS/pixtrim.exe"
log="$work/c/TOOLS/pixtrim.use"

# 2 000 000 lines of 98 characters and CR LF: 200 000 000 bytes. Every 50th
# line is 198 characters, so the printer breaks some lines too.
echo "generating $log ..." >&2
awk 'BEGIN {
  pad = sprintf("%090d", 0); gsub(/0/, "x", pad);
  for (i = 1; i <= 2000000; i++) {
    line = sprintf("%07d ", i) pad;
    if (i % 50 == 0) line = line pad "ABCDEFGHIJ";
    printf "%s\r\n", line;
  }
}' > "$log"
lines=$(wc -l < "$log")
bytes=$(stat -c %s "$log")

# Keys: the usage log menu, print, and quit once the main menu is back.
printf 's\n3\nwait 1\nq\n' > "$work/keys"

sync
# Status 0: the log printed, the main menu back and q pressed.
(cd "$work/c/TOOLS" && /usr/bin/time -f '%e %M' -o "$work/time.pixshell" \
  env -u PIXSHELL_TRACE -u PIXSHELL_SNAPDIR PIXSHELL_CONSOLE=headless PIXSHELL_KEYS="$work/keys" \
  PIXSHELL_DRIVES="C=$work/c" PIXSHELL_LPT1="$work/lpt1.txt" "$bin" > "$work/pixshell.out" 2>&1) \
  || { echo "pixshell failed:" >&2; cat "$work/pixshell.out" >&2; exit 1; }
/usr/bin/time -f '%e %M' -o "$work/time.fold" fold -w 80 "$log" > "$work/fold.txt"
read -r pix_s pix_kb < "$work/time.pixshell"
read -r fold_s fold_kb < "$work/time.fold"

printed=$(wc -l < "$work/lpt1.txt")
feeds=$(tr -cd '\f' < "$work/lpt1.txt" | wc -c)
echo "log:       $bytes bytes, $lines lines"
echo "printed:   $printed printer lines, $feeds form feeds (expected $((lines / 65)))"
echo "pixshell:  ${pix_s} s, peak ${pix_kb} KB"
echo "fold -w 80: ${fold_s} s, peak ${fold_kb} KB"
awk -v p="$pix_s" -v f="$fold_s" -v kb="$pix_kb" 'BEGIN {
  r = (f > 0) ? p / f : 0;
  printf "time ratio: %.2f (goal <= 2.00)  %s\n", r, (r <= 2.0 ? "ok" : "TOO SLOW");
  printf "peak memory: %.1f MB (goal < 16 MB)  %s\n", kb / 1024, (kb < 16384 ? "ok" : "TOO MUCH");
}'

# --- logs of unusual shape ---------------------------------------------------
shape() {  # name, keys; the log is already in place
  local name="$1" keys="$2"
  printf '%b' "$keys" > "$work/keys"
  rm -f "$work/lpt1.txt"
  (cd "$work/c/TOOLS" && /usr/bin/time -f '%e %M' -o "$work/time.shape" \
    env -u PIXSHELL_TRACE -u PIXSHELL_SNAPDIR PIXSHELL_CONSOLE=headless PIXSHELL_KEYS="$work/keys" \
    PIXSHELL_DRIVES="C=$work/c" PIXSHELL_LPT1="$work/lpt1.txt" "$bin" > "$work/pixshell.out" 2>&1) \
    || { echo "pixshell failed on $name:" >&2; cat "$work/pixshell.out" >&2; exit 1; }
  read -r s kb < "$work/time.shape"
  printf '%-34s %7s s, peak %6.1f MB  %s\n' "$name" "$s" "$(awk -v k="$kb" 'BEGIN{print k/1024}')" \
    "$(awk -v k="$kb" 'BEGIN{print (k < 16384 ? "ok" : "TOO MUCH")}')"
}
print_keys='s\n3\nwait 1\nq\n'
view_keys='s\n1\nwait 1\n<Space>\nq\n'

rm -f "$log"
{ printf 'HEAD\r\n'; head -c $((16 << 20)) /dev/zero; printf 'TAIL\r\n'; } > "$log"
shape "print: 16 MB of NULs" "$print_keys"
grep -q TAIL "$work/lpt1.txt" || { echo "the line after the NULs was not printed" >&2; exit 1; }

head -c $((128 << 20)) /dev/zero | tr '\0' 'x' > "$log"
shape "print: one 128 MB line" "$print_keys"
shape "view: one 128 MB line" "$view_keys"
head -c $((128 << 20)) < <(yes 'a line that ends in a bare LF') > "$log"
shape "print: 128 MB of LF-ended lines" "$print_keys"

: > "$log"
(head -c $((256 << 20)) < <(yes 'a line that grows the log while it is printed') >> "$log") &
writer=$!
shape "print: a log growing by LF lines" "$print_keys"
wait "$writer"

rm -f "$log"
{ printf 'HEAD\r\n'; } > "$log"
truncate -s 2G "$log"
printf 'TAIL\r\n' >> "$log"
shape "view: 2 GB sparse log, first page" 's\n1\nwait 1\n<Space>\nq\n'
