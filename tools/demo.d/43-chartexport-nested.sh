#!/usr/bin/env bash
# Revenue of 2024 and 2025 by product line: eight quarters under their two
# years on a nested category axis (the sample cube's time levels).
set -euo pipefail
source "$(dirname "$0")/lib.bash"
cube=$bin/data/cubes/sales.mdc
if [ ! -x "$bin/chartexport" ] || [ ! -f "$cube" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
table=$out/sales_by_quarter.tsv
bash "$(dirname "$0")/../../apps/chartexport/sales_table.sh" "$cube" "$table" '%'
step "Revenue by year and quarter on a nested category axis (chartexport --nested)"
cat "$table"
"$bin/chartexport" --type Bars --nested --title "Revenue by quarter and year" "$table" "$out/sales_by_quarter_nested"
"$bin/chartexport" --type HBars --nested "$table" "$out/sales_by_quarter_nested_HBars"
say "eight quarters, each year once below its four: $out/sales_by_quarter_nested.gif (and _HBars)"
wrote image "$out/sales_by_quarter_nested.gif" "$out/sales_by_quarter_nested_HBars.gif"
