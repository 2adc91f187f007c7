#!/usr/bin/env bash
# The sample reports' axes, as read and bound, and the reporter one switched
# to explorer mode.
set -euo pipefail
bin=$1/bin
[ -x "$bin/zrbind" ] || exit 0
for report in reporter explorer; do
  echo
  echo "== The axes of data/reports/$report.zrx (zrbind --axes): axis, index, depth, label, cube id, hide code"
  "$bin/zrbind" --axes "$bin/data/reports/$report.zrx"
done
echo
echo "== data/reports/reporter.zrx switched to explorer mode (zrbind --axes --mode explorer)"
"$bin/zrbind" --axes --mode explorer "$bin/data/reports/reporter.zrx"
