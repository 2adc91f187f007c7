#!/usr/bin/env bash
# The report converter's host: each sample report converted to the other
# mode and back and once more, every result checked with xmllint.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
step "The sample reports converted to the other mode and back, then once more (zrconvert)"
# Converting a result again gives the same file but for its TITLE.
untitled() { sed 's|<TITLE>.*</TITLE>|<TITLE/>|' "$1"; }
# An explorer-mode report's groups name their cube category.
mode() { if grep -q '<NestGroup RefId=' "$1"; then echo explorer; else echo reporter; fi; }
for report in explorer reporter deployment pageinfo; do
  src=$bin/data/reports/$report.zrx
  files=("$out/$report.other.zrx" "$out/$report.back.zrx" "$out/$report.other2.zrx" "$out/$report.back2.zrx")
  status=0 from=$src
  for f in "${files[@]}"; do
    echo "zrconvert $from $f"
    "$bin/zrconvert" "$from" "$f" || { status=$?; break; }
    from=$f
  done
  if [ $status -ne 0 ]; then
    say "$report.zrx: exit status $status"
    continue
  fi
  lint=ok
  for f in "${files[@]}"; do
    if command -v xmllint > /dev/null; then xmllint --noout "$f" || lint=failed; fi
  done
  settled=yes
  cmp -s <(untitled "${files[1]}") <(untitled "${files[3]}") || settled=no
  say "$report.zrx ($(mode "$src")) -> $report.other.zrx ($(mode "${files[0]}")) -> $report.back.zrx" \
      "($(mode "${files[1]}")); xmllint $lint; the same file again: $settled"
  wrote report "${files[@]:0:2}"
done
