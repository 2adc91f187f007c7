#!/usr/bin/env bash
# A cell query through drvhost and the OLE DB for OLAP driver, its cells next
# to the sums worked out from the cube file with sqlite3 alone.
set -euo pipefail
bin=$1/bin
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ] || ! command -v python3 >/dev/null; then exit 0; fi
echo
echo "== drvhost libzrdsbw32.so \"OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales\" query LISTS"
echo "   (the driver's cells and tests/drivers/sap_bw/query_test.py's sqlite3 sums)"
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" \
  python3 "$src/tests/drivers/sap_bw/query_test.py" "$bin/drvhost" "$bin/libzrdsbw32.so" "$bin/data/cubes/sales.mdc" --demo
