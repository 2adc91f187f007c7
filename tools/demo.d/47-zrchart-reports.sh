#!/usr/bin/env bash
# Every chart of both sample chart reports drawn from the sample cube by
# zrchart: one image per chart frame, one per tile of a compound chart.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrchart" ]; then exit 0; fi
for report in sales-charts sales-charts-explorer; do
  out=$1/demo/zrchart/$report
  echo
  echo "== The charts of $report.zrx drawn from the sample cube (zrchart REPORT OUTDIR)"
  if ! "$bin/zrchart" "$bin/data/reports/$report.zrx" "$out"; then
    echo "  $report: not drawn"
  fi
  echo "  images in $out"
done
