#!/usr/bin/env bash
# The cube list of the provider, a local cube extracted from the sample cube
# through the OLE DB for OLAP driver, and that cube's cells against the
# sample's.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ] || ! command -v python3 >/dev/null; then exit 0; fi
out=$1/demo/extract
rm -rf "$out"
mkdir -p "$out"
sales="OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
step "A local cube of Canada extracted through the OLE DB for OLAP driver (drvhost ... extract)"
echo "== drvhost libzrdsbw32.so \"$sales\" cubes \"localhost;MSOLAP\""
cubes=$(env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$sales" cubes "localhost;MSOLAP")
echo "$cubes"
say "the provider's cube list: $(sed -n '2,$p' <<< "$cubes" | tr '\n' ' ')"
echo "== drvhost ... extract $out/canada.cub \"[Years],[Products],[Regions].[Canada],[Channels],[Measures].[Revenue]\""
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$out:$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$sales" extract "$out/canada.cub" \
  "[Years],[Products],[Regions].[Canada],[Channels],[Measures].[Revenue]"
wrote cube "$out/canada.cub"
echo "== the local cube opened with LOCATION=, its root of Regions queried; then the sample's Canada"
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$out:$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "OLE DB for OLAP;localhost;MSOLAP;LOCATION=$out/canada.cub;CUBE=Sales" \
  query "[Regions];[Measures].[Revenue]"
env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" ZRDS_CUBE_PATH="$bin/data/cubes" \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$sales" query "[Regions].[Canada];[Measures].[Revenue]"
echo "== tests/drivers/sap_bw/extract_test.py: a sub-cube's cells against the sample's Canada sums from sqlite3"
compared=$(env -u VQ_HOME VQ_REGISTRY="$bin/registry.ini" \
  python3 "$src/tests/drivers/sap_bw/extract_test.py" "$bin/drvhost" "$bin/libzrdsbw32.so" "$bin/data/cubes/sales.mdc" --demo)
echo "$compared"
rows=$(grep '^  local cube' <<< "$compared" || true)
say "$out/canada.cub: $(grep -c . <<< "$rows") cells compared with the sample's Canada," \
    "$(awk '$3 == $6 { n++ } END { print n + 0 }' <<< "$rows") equal"
