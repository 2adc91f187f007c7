#!/usr/bin/env bash
# Charts of the sample cube's 2025 revenue by product line and quarter,
# exported as GIF and BMP by the chart engine's C host.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
step "Charts of the 2025 revenue by product line and quarter (chartexport)"
cat "$table"
say "the table: $(awk -F'\t' 'NR > 1 { s = 0; for (i = 2; i <= NF; ++i) s += $i; printf "%s%s %.1f M", sep, $1, s / 1e6; sep = ", " }' "$table") in 2025"
export_chart() {
  local name=$1
  shift
  "$bin/chartexport" "$@" "$out/$name"
  wrote image "$out/$name.gif"
}
for type in Bars HBars Lines Area; do
  export_chart "sales_2025_$type" --type "$type" --title "Revenue 2025 by product line" "$table"
done
# The same table with the second line's third quarter missing: the line
# breaks at it.
gap=$out/sales_2025_gap.tsv
awk -F'\t' 'BEGIN { OFS = "\t" } NR == 3 { $4 = "" } { print }' "$table" > "$gap"
export_chart sales_2025_Lines_gap --type Lines "$gap"
export_chart sales_2025_Area_stacked --type Area --layout stacked "$table"
export_chart sales_2025_Bars_labels --type Bars --labels --title "Revenue 2025" "$table"
# Pies: the first quarter's shares, the same as a ring with its total,
export_chart sales_2025_Pie --type Pie --title "Revenue Q1 2025" "$table"
export_chart sales_2025_Pie_ring --type Pie --ring "$table"
# one pie per quarter and one for the year (five groups),
five=$out/sales_2025_year.tsv
awk -F'\t' 'BEGIN { OFS = "\t" } NR == 1 { print $0, "Year"; next }
  { s = 0; for (i = 2; i <= NF; ++i) s += $i; print $0, s }' "$table" > "$five"
export_chart sales_2025_MultPie --type MultPie "$five"
# and the engine's own look, without the host's colours and labels.
export_chart sales_2025_Bars_plain --type Bars --plain "$table"
say "bars, horizontal bars, lines and areas, a line broken at a missing value, stacked areas,"
say "bars with their values, pies and a ring pie: $out/sales_2025_*.gif"
if "$bin/chartexport" --type BoxPlot "$table" "$out/sales_2025_BoxPlot" 2> "$out/boxplot.txt"; then
  say "a BoxPlot was drawn"
else
  say "a type the engine does not draw is refused: $(cat "$out/boxplot.txt")"
fi
# The engine's own pictures of a mixed chart and of a bar chart with its
# legend, drawn through the internal interface by the image checks.
# (Each program is named as $bin/NAME: the demo's build finds them so.)
for program in "$bin/line_image_dump" "$bin/bar_image_dump"; do
  if [ -x "$program" ]; then
    dump=$(basename "$program")
    mkdir -p "$out/$dump"
    "$program" "$out/$dump"
    wrote image "$out/$dump"/*.gif
  fi
done
