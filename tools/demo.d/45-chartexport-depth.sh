#!/usr/bin/env bash
# Bar, line and area charts of the sample table with the depth look, the
# depth running up to the right and up to the left.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport-depth
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
step "Depth look (chartexport --depth ANGLE,PERCENT)"
for depth in 37,70 143,50; do
  for type in Bars Lines Area; do
    "$bin/chartexport" --type "$type" --depth "$depth" --title "Revenue 2025 ($type, depth $depth)" "$table" \
      "$out/sales_2025_${type}_depth${depth/,/_}"
  done
done
say "bars, lines and areas with a depth of 70% at 37 degrees and 50% at 143 degrees: $out/*.gif"
wrote image "$out"/*.gif
