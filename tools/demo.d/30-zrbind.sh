#!/usr/bin/env bash
# A saved report's names bound to the sample cube, and a hierarchy as the
# member queries bring it.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
[ -x "$bin/zrbind" ] || exit 0
step "Saved names of the sample reports bound to the cube (zrbind)"
for report in reporter explorer; do
  echo "== zrbind data/reports/$report.zrx"
  lines=$("$bin/zrbind" "$bin/data/reports/$report.zrx")
  echo "$lines"
  say "$report.zrx: $(grep -c '^category' <<< "$lines") saved categories and $(grep -c '^level' <<< "$lines") levels," \
      "$(grep -c 'unresolved$' <<< "$lines" || true) of them not in the cube"
done
echo "== zrbind --cube sales --tree Products"
tree=$("$bin/zrbind" --cube sales --tree Products)
echo "$tree"
say "the Products hierarchy: $(grep -c . <<< "$tree") categories; lines: $(awk '/^  [^ ]/ { printf "%s%s", sep, $1; sep = ", " }' <<< "$tree")"
