#!/usr/bin/env bash
# The sample reports' saved names bound to the sample cube.
set -euo pipefail
bin=$1/bin
[ -x "$bin/zrbind" ] || exit 0
for report in reporter explorer; do
  echo
  echo "== Saved names of data/reports/$report.zrx bound to the sample cube (zrbind)"
  "$bin/zrbind" "$bin/data/reports/$report.zrx"
done
echo
echo "== The Products hierarchy of the sample cube, as member queries bring it (zrbind --tree)"
"$bin/zrbind" --cube sales --tree Products
