#!/usr/bin/env bash
# A special map drawn by a host call: the host binds the chart's data,
# finds its limits and calls SpecMap2D on its own image.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
[ -x "$bin/bandmap_image_dump" ] || exit 0
out=$1/demo/band_map
mkdir -p "$out"
"$bin/bandmap_image_dump" "$out"
step "Special map drawn by a host call (bandmap_image_dump)"
say "$out/bandmap.gif: three regions by five days, each cell in the colour of its value's band"
say "(one value missing, one not a number: their cells stay empty), the band key with its scale"
wrote image "$out/bandmap.gif"
