#!/usr/bin/env bash
# Radar and polar charts: a radar line, a filled and a stacked radar, and a
# polar chart over a logarithmic radius, drawn through the engine's internal
# interface by the image check that compares them with the circle and the
# axis scales; and radar charts of the 2025 revenue by chartexport.
set -euo pipefail
bin=$1/bin
out=$1/demo/radar_polar
mkdir -p "$out"
echo
echo "== Radar and polar charts"
if [ -x "$bin/polar_image_dump" ]; then
  "$bin/polar_image_dump" "$out"
  echo "  $out/radar.gif: a radar line at the radial maximum in seven groups"
  echo "  $out/filled.gif, $out/stacked.gif: a filled radar and stacked radar bands of three series"
  echo "  $out/polar.gif: four points at their angles over a logarithmic radius"
fi
table=$bin/data/sales_2025.tsv
if [ -x "$bin/chartexport" ] && [ -f "$table" ]; then
  "$bin/chartexport" --type Radar "$table" "$out/sales_2025_Radar"
  "$bin/chartexport" --type URadarArea "$table" "$out/sales_2025_URadarArea"
  "$bin/chartexport" --type Radar --layout stacked "$table" "$out/sales_2025_Radar_stacked"
fi
