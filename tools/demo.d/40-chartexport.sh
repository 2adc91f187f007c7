#!/usr/bin/env bash
# Charts of the sample cube's 2025 revenue by product line and quarter,
# exported as GIF and BMP by the chart engine's C host.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
echo
echo "== Chart export (chartexport) of $table"
cat "$table"
for type in Bars HBars Lines Area; do
  "$bin/chartexport" --type "$type" --title "Revenue 2025 by product line" "$table" "$out/sales_2025_$type"
done
# The same table with the second line's third quarter missing: the line
# breaks at it.
gap=$out/sales_2025_gap.tsv
awk -F'\t' 'BEGIN { OFS = "\t" } NR == 3 { $4 = "" } { print }' "$table" > "$gap"
"$bin/chartexport" --type Lines "$gap" "$out/sales_2025_Lines_gap"
"$bin/chartexport" --type Area --layout stacked "$table" "$out/sales_2025_Area_stacked"
"$bin/chartexport" --type Bars --layout side --labels "$table" "$out/sales_2025_Bars_side_labels"
# Pies: the first quarter's shares, the same as a ring with its total,
"$bin/chartexport" --type Pie --title "Revenue Q1 2025" "$table" "$out/sales_2025_Pie"
"$bin/chartexport" --type Pie --ring "$table" "$out/sales_2025_Pie_ring"
# one pie per quarter and one for the year (five groups),
five=$out/sales_2025_year.tsv
awk -F'\t' 'BEGIN { OFS = "\t" } NR == 1 { print $0, "Year"; next }
  { s = 0; for (i = 2; i <= NF; ++i) s += $i; print $0, s }' "$table" > "$five"
"$bin/chartexport" --type MultPie "$five" "$out/sales_2025_MultPie"
# and bars whose title, axis titles, label layout and frame the engine lays
# out by measuring.
"$bin/chartexport" --type Bars --title "Revenue 2025 by product line" --place 0x1852 "$table" \
  "$out/sales_2025_Bars_placed"
echo "(a line broken at a missing value, stacked areas, and bars side by side with value labels;"
echo " background, frame, text and the series' colours come with the attributes, so the colours are the"
echo " look's own; a legend and series of mixed riser kinds have no attribute code of the C interface yet)"
# The engine's own pictures of a mixed chart and of a bar chart with its
# legend, drawn through the internal interface by the image checks.
for dump in line_image_dump bar_image_dump; do
  if [ -x "$bin/$dump" ]; then
    mkdir -p "$out/$dump"
    "$bin/$dump" "$out/$dump"
    echo "$dump: $(cd "$out/$dump" && ls *.gif | tr '\n' ' ')in $out/$dump"
  fi
done
