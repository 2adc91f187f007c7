#!/usr/bin/env bash
# The sample's Express tree through the driver, and one cell query next to
# the numbers a script sums from the cube file with sqlite3.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsxp32.so" ] || ! command -v python3 > /dev/null; then exit 0; fi
out=$1/demo/drvhost-express-tree
rm -rf "$out"
mkdir -p "$out"
printf '[Vorquay Server - Express]\nLogfile=%s/zrdsxp.log\nSnapiDLLPath=%s\nPCXWIN=%s/pcxwin\n' \
  "$out" "$bin" "$bin" > "$out/vorquay.ini"
: > "$out/registry.ini"
name="Express;Personal Express (local);sales"
context="COST"
axes=$(printf 'MONTH:Mar 2025\tMONTH:Apr 2025\nPRODUCT:MB-200\tPRODUCT:RB-100')
run() { VQ_HOME=$out VQ_REGISTRY=$out/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes "$bin/drvhost" "$bin/libzrdsxp32.so" "$name" "$@"; }
step "The Express driver's category tree and cells against sqlite3 (drvhost libzrdsxp32.so ... tree, xpquery)"
echo "== drvhost libzrdsxp32.so \"$name\" tree 2 (+ roll-up children, ~ step children; [children step parents step])"
tree=$(run tree 2)
echo "$tree"
say "$(grep -c '#' <<< "$tree") categories to the second level"
echo "== drvhost ... xpquery COST  \"MONTH:Mar 2025, MONTH:Apr 2025\" x \"PRODUCT:MB-200, PRODUCT:RB-100\""
cells=$(run xpquery "$context" "$axes")
echo "$cells"
echo "-- the same cells summed by a script over the cube file with sqlite3:"
sums=$(python3 "$root/tests/drivers/express/xp_walk_test.py" --show "$bin/data/cubes/sales.mdc" "$context" "$axes")
echo "$sums"
say "Cost of MB-200 and RB-100 in March and April 2025:" \
    "$(awk '/value/ { printf "%s%.2f", sep, $NF; sep = ", " }' <<< "$cells") (sqlite3: $(awk 'NF { printf "%s%s", sep, $NF; sep = ", " }' <<< "$sums"))"
