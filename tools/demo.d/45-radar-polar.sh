#!/usr/bin/env bash
# Radar and polar charts: a radar line, a filled and a stacked radar, and a
# polar chart over a logarithmic radius, drawn through the engine's internal
# interface by the image check that compares them with the circle and the
# axis scales; and radar charts of the 2025 revenue by chartexport.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
out=$1/demo/radar_polar
mkdir -p "$out"
step "Radar and polar charts"
if [ -x "$bin/polar_image_dump" ]; then
  "$bin/polar_image_dump" "$out"
  say "$out/radar.gif, filled.gif, stacked.gif: radar lines, a filled radar, stacked radar bands"
  say "$out/polar.gif: four points at their angles over a logarithmic radius"
  wrote image "$out/radar.gif" "$out/filled.gif" "$out/stacked.gif" "$out/polar.gif"
fi
table=$bin/data/sales_2025.tsv
if [ -x "$bin/chartexport" ] && [ -f "$table" ]; then
  "$bin/chartexport" --type Radar "$table" "$out/sales_2025_Radar"
  "$bin/chartexport" --type URadarArea "$table" "$out/sales_2025_URadarArea"
  "$bin/chartexport" --type Radar --layout stacked "$table" "$out/sales_2025_Radar_stacked"
  say "the 2025 revenue as radar lines, a filled radar and stacked bands: $out/sales_2025_Radar*.gif"
  wrote image "$out/sales_2025_Radar.gif" "$out/sales_2025_URadarArea.gif" "$out/sales_2025_Radar_stacked.gif"
fi
