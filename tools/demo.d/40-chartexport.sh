#!/usr/bin/env bash
# A chart of the sample cube's 2025 revenue by product line and quarter,
# exported as GIF and BMP by the chart engine's C host.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
echo
echo "== Chart export (chartexport) of $bin/data/sales_2025.tsv"
cat "$bin/data/sales_2025.tsv"
for type in Bars HBars Lines Area; do
  "$bin/chartexport" --type "$type" --title "Revenue 2025 by product line" "$bin/data/sales_2025.tsv" \
    "$out/sales_2025_$type"
done
echo "(bars, lines, areas and axes are drawn; background, frame, text and the series' colours come with the attributes,"
echo " so the colours are the look's own and the riser layout is the default one)"
