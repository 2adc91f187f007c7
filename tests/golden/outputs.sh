#!/usr/bin/env bash
# The files the hosts write from the samples, held against stored copies so
# that a change meant to keep them (a speed-up, a move of code) is seen to
# keep them byte for byte. A change meant to alter them refreshes the copies
# in the same commit: outputs.sh refresh BIN.
#
#   outputs.sh check|refresh BIN_DIR
set -uo pipefail
mode=$1
bin=$2
here=$(cd "$(dirname "$0")" && pwd)
stored=$here/../data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir -p "$out/reports" "$out/charts" "$out/chartexport"

failures=0
run() {
  if ! "$@" > "$work/log" 2>&1; then
    echo "FAILED: $*" >&2
    sed 's/^/    /' "$work/log" >&2
    failures=$((failures + 1))
  fi
}

# Every sample report converted to the other mode. The title carries the
# moment of writing, so it is left out.
for src in "$bin"/data/reports/*.zrx; do
  name=$(basename "$src" .zrx)
  run "$bin/zrconvert" "$src" "$work/$name.zrx"
  [ -f "$work/$name.zrx" ] && sed 's|<TITLE>.*</TITLE>|<TITLE/>|' "$work/$name.zrx" > "$out/reports/$name.zrx"
done

# Every chart of the sample chart reports.
for report in sales-charts sales-charts-explorer; do
  run "$bin/zrchart" "$bin/data/reports/$report.zrx" "$out/charts/$report"
done

# A table of the sample cube as the chart engine's host draws it, and the
# chart file it saves.
table=$work/sales.tsv
run bash "$here/../../apps/chartexport/sales_table.sh" "$bin/data/cubes/sales.mdc" "$table" 2024
run "$bin/chartexport" --title Revenue --save-chart "$out/chartexport/bars.tgf" "$table" "$out/chartexport/bars"
run "$bin/chartexport" --type Pie "$table" "$out/chartexport/pie"
run "$bin/chartexport" --type 3D.Bars --view 3 --auto-fit "$table" "$out/chartexport/bars3d"
rm -f "$out"/chartexport/*.bmp

case "$mode" in
  refresh)
    rm -rf "$stored"
    mkdir -p "$stored"
    cp -r "$out"/. "$stored"/
    echo "stored $(find "$stored" -type f | wc -l) files in $stored"
    ;;
  check)
    changed=0
    while IFS= read -r f; do
      rel=${f#"$stored"/}
      if ! cmp -s "$f" "$out/$rel"; then
        echo "changed: $rel" >&2
        changed=$((changed + 1))
      fi
    done < <(find "$stored" -type f | sort)
    while IFS= read -r f; do
      rel=${f#"$out"/}
      [ -f "$stored/$rel" ] || { echo "new: $rel" >&2; changed=$((changed + 1)); }
    done < <(find "$out" -type f | sort)
    echo "$(find "$stored" -type f | wc -l) stored files, $changed changed or new, $failures commands failed"
    [ $changed -eq 0 ] && [ $failures -eq 0 ]
    ;;
  *)
    echo "usage: outputs.sh check|refresh BIN_DIR" >&2
    exit 2
    ;;
esac
