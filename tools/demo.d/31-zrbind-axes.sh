#!/usr/bin/env bash
# The axes of the sample reports after binding, a report switched to
# explorer mode, and the cells of a report's grid.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
[ -x "$bin/zrbind" ] || exit 0
step "The axes and cells of the sample reports (zrbind --axes, --cells)"
members() { awk -v a="$1" '$1 == a { n++ } END { print n + 0 }' <<< "$2"; }
labels() { awk -v a="$1" '$1 == a { match($0, /"[^"]*"/); printf "%s%s", sep, substr($0, RSTART + 1, RLENGTH - 2); sep = ", " }' <<< "$2"; }
for report in reporter explorer; do
  echo "== zrbind --axes data/reports/$report.zrx: axis, index, depth, label, cube id, hide code"
  axes=$("$bin/zrbind" --axes "$bin/data/reports/$report.zrx")
  echo "$axes"
  say "$report.zrx: $(members row "$axes") rows, $(members col "$axes") columns ($(labels col "$axes"))"
done
echo "== zrbind --axes --mode explorer data/reports/reporter.zrx"
axes=$("$bin/zrbind" --axes --mode explorer "$bin/data/reports/reporter.zrx")
echo "$axes"
say "reporter.zrx switched to explorer mode: $(members row "$axes") rows, $(members col "$axes") columns"
# --cells shows the layer --axes names current: the report's own choice.
axes=$("$bin/zrbind" --axes "$bin/data/reports/reporter.zrx")
layer=$(awk '$1 == "current" && $2 == "layer" { n = $3 } END { print n }' <<< "$axes")
layer_label=$(awk -v n="$layer" '$1 == "layer" && $2 == n { match($0, /"[^"]*"/); print substr($0, RSTART + 1, RLENGTH - 2) }' <<< "$axes")
echo "== zrbind --cells data/reports/reporter.zrx: row, column, value at layer $layer ($layer_label)"
cells=$("$bin/zrbind" --cells "$bin/data/reports/reporter.zrx")
echo "$cells"
say "reporter.zrx at layer $layer ($layer_label): $(wc -l <<< "$cells") cells, e.g. $(head -1 <<< "$cells" | awk -F'\t' '{ printf "%s at %s: %s", $2, $1, $3 }')"
