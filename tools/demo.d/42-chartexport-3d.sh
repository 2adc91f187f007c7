#!/usr/bin/env bash
# One chart of each of the 17 3D types from the same small table, auto-fitted
# to the image, and a 3D bar chart in four view presets. The 3D scatter
# chart has no risers: the engine draws its cube and says so.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport-3d
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
echo
echo "== 3D charts (chartexport --type 3D.* --auto-fit) of $table"
for type in Bars ColArea ColLine ColStep Cube CutCorner Diamond Honeycomb Model Octagon Pyramid \
            RowArea RowLine RowStep Scatter Square Surface; do
  "$bin/chartexport" --type "3D.$type" --auto-fit "$table" "$out/sales_2025_3D$type"
done
echo "== 3D bar charts in view presets (chartexport --type 3D.Bars --view N)"
for view in 1 4 10 16; do
  "$bin/chartexport" --type 3D.Bars --view "$view" "$table" "$out/sales_2025_3DBars_view$view"
done
if [ -x "$bin/cube3d_image_dump" ]; then
  mkdir -p "$out/cube3d_image_dump"
  "$bin/cube3d_image_dump" "$out/cube3d_image_dump"
  echo "cube3d_image_dump: one wall colour shaded face by face, in $out/cube3d_image_dump/cube.bmp"
fi
echo "3D charts in $out"
