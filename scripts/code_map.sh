#!/usr/bin/env bash
# Prints the map of the code, folder by folder: each C++ file under src/,
# bench/, fuzz/, tests/ and buildtools/ with its opening comment (the first
# one or two // lines at its top, before or right after #pragma once).
#   bash scripts/code_map.sh [--missing] [FOLDER...]
# --missing lists only the files that have no opening comment. Files without
# one show as "(no opening comment)"; the last line counts them.
set -euo pipefail
cd "$(dirname "$0")/.."
missing_only=0
if [ "${1:-}" = --missing ]; then missing_only=1; shift; fi
[ $# -gt 0 ] || set -- src bench fuzz tests buildtools
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -co --exclude-standard -- "$@"; }
else
  list() { find "$@" -type f; }
fi
# A folder's own files together, before its sub-folders.
mapfile -t files < <(list "$@" | grep -E '\.(cpp|h)$' | sed 's|/\([^/]*\)$|\t\1|' | LC_ALL=C sort | tr '\t' /)
[ ${#files[@]} -gt 0 ] || { echo "code_map: no C++ files under $*" >&2; exit 1; }
awk -v missing_only="$missing_only" '
  function finish() {
    if (file == "") return
    n = split(file, parts, "/")
    dir = substr(file, 1, length(file) - length(parts[n]))
    if (text == "") { ++without; text = "(no opening comment)" }
    else if (missing_only) return
    if (dir != shown) { if (shown != "") print ""; print dir; shown = dir }
    printf "  %-28s %s\n", parts[n], text
  }
  FNR == 1 { finish(); file = FILENAME; text = ""; lines = 0; ++files }
  {
    line = $0
    sub(/\r$/, "", line)
    if (lines == 0 && (line ~ /^#pragma once[ \t]*$/ || line ~ /^[ \t]*$/)) next
    if (line ~ /^[ \t]*\/\//) {
      sub(/^[ \t]*\/\/+[ \t]?/, "", line)
      text = text (lines ? " " : "") line
      if (++lines == 2) nextfile
      next
    }
    nextfile
  }
  END {
    finish()
    if (shown != "") print ""
    printf "%d files, %d without an opening comment\n", files, without
  }
' "${files[@]}"
