#!/usr/bin/env bash
# The catalogs and cubes of the sample folder through the OLE DB for OLAP
# driver, then a Canada sub-cube written as a local cube file and queried,
# its cells next to the sample's Canada sums worked out with sqlite3 alone.
set -euo pipefail
bin=$1/bin
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ] || ! command -v python3 >/dev/null; then exit 0; fi
out=$1/demo/extract
rm -rf "$out"
mkdir -p "$out"
sales="OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
echo
echo "== drvhost libzrdsbw32.so \"$sales\" cubes \"localhost;MSOLAP\""
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$sales" cubes "localhost;MSOLAP"
echo "== drvhost ... extract $out/canada.cub \"[Years],[Products],[Regions].[Canada],[Channels],[Measures].[Revenue]\""
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$out:$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$sales" extract "$out/canada.cub" \
  "[Years],[Products],[Regions].[Canada],[Channels],[Measures].[Revenue]"
echo "== the local cube opened with LOCATION=, its root of Regions queried; then the sample's Canada"
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$out:$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "OLE DB for OLAP;localhost;MSOLAP;LOCATION=$out/canada.cub;CUBE=Sales" \
  query "[Regions];[Measures].[Revenue]"
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$sales" query "[Regions].[Canada];[Measures].[Revenue]"
echo "== tests/drivers/sap_bw/extract_test.py: a sub-cube's cells against the sample's Canada sums from sqlite3"
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" \
  python3 "$src/tests/drivers/sap_bw/extract_test.py" "$bin/drvhost" "$bin/libzrdsbw32.so" "$bin/data/cubes/sales.mdc" --demo
