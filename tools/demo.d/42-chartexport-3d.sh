#!/usr/bin/env bash
# One chart of each of the 17 3D types from the same small table, auto-fitted
# to the image, and a 3D bar chart in four view presets. The 3D scatter
# chart has no risers: the engine draws its cube and says so.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/chartexport" ] || [ ! -f "$bin/data/sales_2025.tsv" ]; then exit 0; fi
out=$1/demo/chartexport-3d
mkdir -p "$out"
table=$bin/data/sales_2025.tsv
step "3D charts of the 2025 revenue (chartexport --type 3D.TYPE --auto-fit, --view N)"
for type in Bars ColArea ColLine ColStep Cube CutCorner Diamond Honeycomb Model Octagon Pyramid \
            RowArea RowLine RowStep Scatter Square Surface; do
  "$bin/chartexport" --type "3D.$type" --auto-fit "$table" "$out/sales_2025_3D$type"
done
say "17 three-dimensional chart types, fitted to the image: $out/sales_2025_3D*.gif"
echo "== 3D bar charts in view presets (chartexport --type 3D.Bars --view N)"
for view in 1 4 10 16; do
  "$bin/chartexport" --type 3D.Bars --view "$view" "$table" "$out/sales_2025_3DBars_view$view"
done
if [ -x "$bin/cube3d_image_dump" ]; then
  mkdir -p "$out/cube3d_image_dump"
  "$bin/cube3d_image_dump" "$out/cube3d_image_dump"
  wrote image "$out/cube3d_image_dump/cube.bmp"
fi
say "3D bars in the view presets 1, 4, 10 and 16: $out/sales_2025_3DBars_view*.gif"
wrote image "$out"/sales_2025_3D*.gif
