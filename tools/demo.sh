#!/usr/bin/env bash
# Runs what the built tree can do on the sample data: each step prints a
# heading and a few lines; everything the programs print goes to a log.
# Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
demo=$build/demo
mkdir -p "$demo"
export VQ_DEMO_LOG=$demo/demo.log VQ_DEMO_FILES=$demo/files.txt
: > "$VQ_DEMO_LOG"
: > "$VQ_DEMO_FILES"
echo "Vorquay demo on the sample data of $build/bin/data"
echo "(the programs' full output: $VQ_DEMO_LOG)"
shopt -s nullglob
failed=()
# Each step writes its readable lines to descriptor 3, the rest to the log.
for step in "$(dirname "$0")"/demo.d/*.sh; do
  if ! bash "$step" "$build" 3>&1 >>"$VQ_DEMO_LOG" 2>&1; then
    failed+=("$(basename "$step")")
    echo "  (this step failed; see the log)"
  fi
done
echo
echo "== Files written"
# One line per kind and folder: how to open them, the folder, the names.
sort -u "$VQ_DEMO_FILES" | awk -F'\t' '
  BEGIN {
    how["image"] = "images (GIF, BMP; any image viewer, e.g. xdg-open FILE)"
    how["report"] = "reports (ZRX, XML; a text editor, or xmllint --noout FILE)"
    how["chart"] = "chart files (python3 tests/chartengine/device/chart_file_reader.py FILE lists their records)"
    how["text"] = "text (less FILE)"
    how["cube"] = "cube files (SQLite: sqlite3 FILE .tables, or drvhost with LOCATION=FILE)"
  }
  {
    dir = $2; sub(/\/[^\/]*$/, "", dir); name = substr($2, length(dir) + 2)
    key = $1 SUBSEP dir
    if (!(key in names)) { order[++n] = key; kinds[$1] = 1 }
    names[key] = names[key] " " name
  }
  END {
    for (k in how) {
      if (!(k in kinds)) continue
      print how[k] ":"
      for (i = 1; i <= n; ++i) {
        split(order[i], part, SUBSEP)
        if (part[1] == k) print "  " part[2] "/:" names[order[i]]
      }
    }
  }' | fold -s -w 110 | sed 's/^\([^ ]\)/    \1/; s/^    \([a-z].*:\)$/\1/'
echo "  log: $VQ_DEMO_LOG"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Steps that failed: ${failed[*]}"
  exit 1
fi
