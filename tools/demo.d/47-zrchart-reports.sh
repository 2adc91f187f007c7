#!/usr/bin/env bash
# The sample chart reports' charts drawn from the sample cube.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrchart" ]; then exit 0; fi
step "The charts of the sample chart reports drawn from the cube (zrchart REPORT OUTDIR)"
for report in sales-charts sales-charts-explorer; do
  out=$1/demo/zrchart/$report
  echo "== zrchart $report.zrx $out"
  if lines=$("$bin/zrchart" "$bin/data/reports/$report.zrx" "$out"); then
    echo "$lines"
    say "$report.zrx: $(grep -c . <<< "$lines") images of $(awk '{ print $2 }' <<< "$lines" | sort -u | tr '\n' ' ')in $out"
    wrote image "$out"/*.bmp
  else
    say "$report.zrx: not drawn (exit status $?)"
  fi
done
