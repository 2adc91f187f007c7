#!/usr/bin/env bash
# The frame cube of a 3D bar chart of the same table in four view presets.
# The risers have no builder yet, so the engine draws the cube and reports
# the chart as drawn in part.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport-3d
mkdir -p "$out"
echo
echo "== 3D chart cubes (chartexport --type 3D.Bars --view N)"
for view in 1 4 10 16; do
  "$bin/chartexport" --type 3D.Bars --view "$view" "$bin/data/sales_2025.tsv" "$out/sales_2025_3DBars_view$view"
done
if [ -x "$bin/cube3d_image_dump" ]; then
  mkdir -p "$out/cube3d_image_dump"
  "$bin/cube3d_image_dump" "$out/cube3d_image_dump"
  echo "cube3d_image_dump: one wall colour shaded face by face, in $out/cube3d_image_dump/cube.bmp"
fi
