#!/usr/bin/env bash
# Writes src/pixtrim/link_order.txt, the functions of pixtrim that runs over the
# given GIF files call, which the link places together (see CMakeLists.txt).
#   bash scripts/pixtrim_link_order.sh BUILD_FOLDER GIF...
# Each file is compressed by every method at one thread and at four, under
# callgrind (valgrind), from the program in BUILD_FOLDER; `pixtrim --version`
# runs too. A function missing from the list still links, only further back.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: pixtrim_link_order.sh BUILD_FOLDER GIF..." >&2; exit 2; }
program="$(cd "$1" && pwd)/pixtrim"
shift
[ -x "$program" ] || { echo "pixtrim_link_order: no $program" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

n=0
profile() {
  n=$((n + 1))
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/run.$n" "$@" >/dev/null 2>&1
}
profile "$program" --version
for gif in "$@"; do
  for m in 1 2 3; do
    for t in 1 4; do
      PIXTRIM_THREADS=$t profile "$program" -m$m -h -t -l -o "$gif" "$work/out.gif"
    done
  done
done

# Every function that a record of the program's own object names, called or
# calling; a name's ' suffix (a level of recursion) dropped.
out="$root/src/pixtrim/link_order.txt"
{
  echo "# The functions a pixtrim run calls, placed together by the link: written by"
  echo "# scripts/pixtrim_link_order.sh; a function missing here only links further back."
  awk -v prog="$program" '
    FNR == 1 { delete objects; delete functions; object = ""; callee = "" }
    match($0, /^c?ob=\([0-9]+\)/) {
      id = substr($0, RSTART, RLENGTH); sub(/^c?ob=/, "", id)
      rest = substr($0, RLENGTH + 2)
      if (rest != "") objects[id] = rest
      if ($0 ~ /^ob=/) { object = objects[id]; callee = "" } else callee = objects[id]
      next
    }
    match($0, /^c?fn=\([0-9]+\)/) {
      id = substr($0, RSTART, RLENGTH); sub(/^c?fn=/, "", id)
      rest = substr($0, RLENGTH + 2)
      if (rest != "") functions[id] = rest
      called = $0 ~ /^cfn=/
      where = called && callee != "" ? callee : object
      name = functions[id]
      sub(/'\''[0-9]+$/, "", name)
      if (where == prog && name !~ /^0x/ && name !~ /^\(/) print name
      callee = ""
    }
  ' "$work"/run.* | LC_ALL=C sort -u
} >"$out"
echo "pixtrim_link_order: $(($(wc -l <"$out") - 2)) functions in $out"
