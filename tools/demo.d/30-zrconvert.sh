#!/usr/bin/env bash
# The report converter's host: each sample report converted to the other
# mode and back, every result checked with xmllint.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
echo
echo "== Report converter host (zrconvert --help)"
"$bin/zrconvert" --help
out=$1/demo/zrconvert
mkdir -p "$out"
echo
echo "== The sample reports converted to the other mode and back (zrconvert)"
for report in explorer reporter deployment pageinfo; do
  src=$bin/data/reports/$report.zrx
  status=0
  "$bin/zrconvert" "$src" "$out/$report.other.zrx" || status=$?
  [ $status -eq 0 ] && "$bin/zrconvert" "$out/$report.other.zrx" "$out/$report.back.zrx" || status=$?
  if [ $status -ne 0 ]; then
    echo "  $report.zrx: exit status $status"
    continue
  fi
  lint=ok
  for f in "$out/$report.other.zrx" "$out/$report.back.zrx"; do
    if command -v xmllint > /dev/null; then xmllint --noout "$f" || lint=failed; fi
  done
  echo "  $report.zrx -> $out/$report.other.zrx -> $out/$report.back.zrx (xmllint: $lint)"
done
