#!/usr/bin/env bash
# The layout sample (a cross-tab, single charts, a compound chart, legends,
# a title, custom colours, extent lists, a page layout) converted from
# explorer mode to reporter mode, back, and to reporter mode again; each
# result checked with xmllint and its page frames listed.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
step "The layout sample converted there and back (zrconvert)"
# The frame elements of ChartLayout, in order, the compound chart marked.
frames() {
  sed -n '/<ChartLayout/,/<\/ChartLayout>/p' "$1" |
    sed -n 's/^ *<\(Crosstab\|Pie\|3DBar\|SimpleBar\|Clustered\|Stacked\|SimpleLine\|MultiLine\|Correlation\|Scatter\|LegendFrame\)\([ >\/]\)\(.*\)/\1 \3/p' |
    awk '{ printf "%s%s ", $1, ($0 ~ /FrameCompoundChart="true"/ ? "(compound)" : "") }'
}
mode() { if grep -q '<NestGroup RefId=' "$1"; then echo explorer; else echo reporter; fi; }
from=$bin/data/reports/layout.zrx
say "layout.zrx ($(mode "$from")): $(frames "$from")"
for pass in other back other2; do
  to=$out/layout.$pass.zrx
  "$bin/zrconvert" "$from" "$to"
  lint=ok
  if command -v xmllint > /dev/null; then xmllint --noout "$to" || lint=failed; fi
  echo "-> $to ($(mode "$to"), xmllint: $lint): $(frames "$to")"
  [ "$pass" = other2 ] || say "-> layout.$pass.zrx ($(mode "$to"), xmllint $lint): $(frames "$to")"
  from=$to
done
wrote report "$out/layout.other.zrx" "$out/layout.back.zrx"
