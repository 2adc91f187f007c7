#!/usr/bin/env bash
# A cell query through drvhost and the OLE DB for OLAP driver, its cells next
# to the sums worked out from the cube file with sqlite3 alone.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ] || ! command -v python3 >/dev/null; then exit 0; fi
step "Cell queries through the OLE DB for OLAP driver against sqlite3 sums (drvhost ... query LISTS)"
echo "   (the driver's cells and tests/drivers/sap_bw/query_test.py's sqlite3 sums)"
compared=$(env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" \
  python3 "$src/tests/drivers/sap_bw/query_test.py" "$bin/drvhost" "$bin/libzrdsbw32.so" "$bin/data/cubes/sales.mdc" --demo)
echo "$compared"
rows=$(awk 'NF == 3 && $1 ~ /^[0-9]+$/' <<< "$compared")
say "$(grep -c . <<< "$rows") cells; equal to the sums sqlite3 computes from the cube file:" \
    "$(awk '$2 == $3 { n++ } END { print n + 0 }' <<< "$rows")"
