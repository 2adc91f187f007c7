#!/usr/bin/env bash
# Chart files: a chart saved, reloaded and saved again; a template's look
# laid over the table.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
reader=$(dirname "$0")/../../tests/chartengine/device/chart_file_reader.py
step "Chart files (chartexport --save-chart, --template)"
saved=$("$bin/chartexport" --type Bars --title "Revenue 2025 by product line" --save-chart "$out/sales_2025.tgf" \
  "$table" "$out/sales_2025_saved")
echo "$saved"
say "$(grep 'identical\|DIFFERENT' <<< "$saved")"
files=("$out/sales_2025.tgf")
if [ -x "$bin/chart_template_dump" ]; then
  "$bin/chart_template_dump" "$out/mixed_template.tgf"
  "$bin/chartexport" --template "$out/mixed_template.tgf" --title "Revenue 2025 by product line" \
    --save-chart "$out/sales_2025_mixed.tgf" "$table" "$out/sales_2025_mixed"
  say "a template laid over the table (its first series an area, its second bars, the others lines):"
  say "$out/sales_2025_mixed.gif"
  files+=("$out/mixed_template.tgf" "$out/sales_2025_mixed.tgf")
  wrote image "$out/sales_2025_mixed.gif"
fi
if [ -f "$reader" ]; then
  python3 "$reader" "${files[@]}"
fi
wrote chart "${files[@]}"
