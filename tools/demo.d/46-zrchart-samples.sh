#!/usr/bin/env bash
# The report charts' drawing road: the sample chart of each of the nine
# chart types drawn by zrchart into a BMP, with the line it prints.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrchart" ]; then exit 0; fi
out=$1/demo/zrchart
mkdir -p "$out"
echo
echo "== The nine report chart types drawn from the sample data (zrchart --sample)"
for type in Pie 3DBar SimpleBar Clustered Stacked SimpleLine MultiLine Correlation Scatter; do
  if ! "$bin/zrchart" --sample "$type" "$out/$type.bmp"; then
    echo "  $type: not drawn"
  fi
done
echo "  images in $out"
