#!/usr/bin/env bash
# Zero suppression, a hiding exception range and 80/20 suppression as the
# bound axes show them.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
[ -x "$bin/zrbind" ] || exit 0
step "Suppression on the row axis (zrbind --axes; the last column is the hide code)"
hidden() { awk '$1 == "row" && $NF != 0 { match($0, /"[^"]*"/); printf "%s%s", sep, substr($0, RSTART + 1, RLENGTH - 2); sep = ", " }' <<< "$1"; }
for report in explorer explorer-other; do
  echo "== zrbind --axes data/reports/$report.zrx"
  rows=$("$bin/zrbind" --axes "$bin/data/reports/$report.zrx" | grep '^row')
  echo "$rows"
  h=$(hidden "$rows")
  say "$report.zrx: $(grep -c . <<< "$rows") rows; hidden: ${h:-none}"
done
