#!/usr/bin/env bash
# The nine report chart types drawn through the report charts' road.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrchart" ]; then exit 0; fi
out=$1/demo/zrchart
mkdir -p "$out"
step "The nine report chart types drawn from the sample data (zrchart --sample)"
drawn=() failed=()
for type in Pie 3DBar SimpleBar Clustered Stacked SimpleLine MultiLine Correlation Scatter; do
  if "$bin/zrchart" --sample "$type" "$out/$type.bmp"; then
    drawn+=("$type")
    wrote image "$out/$type.bmp"
  else
    failed+=("$type")
  fi
done
say "drawn: ${drawn[*]} in $out/TYPE.bmp${failed:+; not drawn: ${failed[*]}}"
