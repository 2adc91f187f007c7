#!/usr/bin/env bash
# The data server's suppression filter over the explorer samples: lines the
# server finds zero or inside a hiding exception range carry hide code 4 or
# 8; under 80/20 suppression the small lines of a group stand as one "Other".
set -euo pipefail
bin=$1/bin
[ -x "$bin/zrbind" ] || exit 0
echo
echo "== Zero suppression and a hiding exception range: data/reports/explorer.zrx (zrbind --axes; last column the hide code)"
"$bin/zrbind" --axes "$bin/data/reports/explorer.zrx" | grep '^row'
echo
echo "== 80/20 suppression of the rows: data/reports/explorer-other.zrx (zrbind --axes)"
"$bin/zrbind" --axes "$bin/data/reports/explorer-other.zrx" | grep '^row'
