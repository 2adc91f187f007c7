#!/usr/bin/env bash
# Chart files through the chart engine's C host: the sample chart saved,
# reloaded into a new chart and saved again (both saves compared byte for
# byte), and a saved template whose series are an area, bars and lines laid
# over the sample table. An independent reader walks every file written.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
reader=$(dirname "$0")/../../tests/chartengine/device/chart_file_reader.py
echo
echo "== Chart files (chartexport --save-chart, --template)"
"$bin/chartexport" --type Bars --title "Revenue 2025 by product line" --save-chart "$out/sales_2025.tgf" \
  "$table" "$out/sales_2025_saved"
files=("$out/sales_2025.tgf")
if [ -x "$bin/chart_template_dump" ]; then
  "$bin/chart_template_dump" "$out/mixed_template.tgf"
  "$bin/chartexport" --template "$out/mixed_template.tgf" --title "Revenue 2025 by product line" \
    --save-chart "$out/sales_2025_mixed.tgf" "$table" "$out/sales_2025_mixed"
  echo "(the template's first series is an area, its second bars, the others lines, in its own colours)"
  files+=("$out/mixed_template.tgf" "$out/sales_2025_mixed.tgf")
fi
if [ -f "$reader" ]; then
  python3 "$reader" "${files[@]}"
fi
