#!/usr/bin/env bash
# Scatter and bubble charts of the same 2025 revenue, and bars with series
# lines and user lines, exported by the chart engine's C host.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
step "Scatter, bubble and series-line charts of the 2025 revenue (chartexport)"
# Scatter: each product line's points (quarter, revenue in millions), joined
# directly and in steps.
scatter=$out/sales_2025_scatter.tsv
awk -F'\t' 'BEGIN { OFS = "\t" }
  NR == 1 { printf "%s", ""; for (q = 2; q <= NF; ++q) printf "\tX%d\tY%d", q - 1, q - 1; print ""; next }
  { printf "%s", $1; for (q = 2; q <= NF; ++q) printf "\t%d\t%.2f", q - 1, $q / 1e6; print "" }' "$table" > "$scatter"
cat "$scatter"
"$bin/chartexport" --type Scatter --connected --steps "$scatter" "$out/sales_2025_Scatter_lines"
say "revenue (millions) by quarter as scatter points joined in steps: $out/sales_2025_Scatter_lines.gif"
# Bubbles: one per product line at (first quarter, last quarter) in
# millions, sized by the year's revenue.
bubble=$out/sales_2025_bubble.tsv
awk -F'\t' 'BEGIN { OFS = "\t" }
  NR == 1 { print "", "Q1", "Q4", "Year"; next }
  { s = 0; for (q = 2; q <= NF; ++q) s += $q; printf "%s\t%.2f\t%.2f\t%.2f\n", $1, $2 / 1e6, $NF / 1e6, s / 1e6 }' \
  "$table" > "$bubble"
cat "$bubble"
"$bin/chartexport" --type Bubble "$bubble" "$out/sales_2025_Bubble"
say "Q1 against Q4 revenue, each line's year as the bubble: $out/sales_2025_Bubble.gif"
# Bars side by side, each product line's tops joined by its series line,
# with user lines at 5 and 15 million.
"$bin/chartexport" --type Bars --layout side --series-lines --user-line 5000000 --user-line 15000000 \
  "$table" "$out/sales_2025_Bars_series_user_lines"
say "bars joined series by series, with user lines at 5 and 15 million: $out/sales_2025_Bars_series_user_lines.gif"
wrote image "$out/sales_2025_Scatter_lines.gif" "$out/sales_2025_Bubble.gif" "$out/sales_2025_Bars_series_user_lines.gif"
# The engine's own pictures: scatter markers, bubbles with dividing lines
# and bars with user lines, drawn through the internal interface by the
# image check that compares them with the axis scales.
if [ -x "$bin/xy_image_dump" ]; then
  mkdir -p "$out/xy_image_dump"
  "$bin/xy_image_dump" "$out/xy_image_dump"
  wrote image "$out/xy_image_dump"/*.gif
fi
