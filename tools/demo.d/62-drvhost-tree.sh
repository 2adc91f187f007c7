#!/usr/bin/env bash
# The sample cube's information and category tree through the OLE DB for
# OLAP driver, as drvhost asks them of it.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ]; then exit 0; fi
out=$1/demo/drvhost-tree
rm -rf "$out"
mkdir -p "$out"
cp "$bin/libolapprov.so" "$out/"
printf '[Vorquay Server - drvhost]\nLogfile=%s/drvhost.log\n' "$out" > "$out/vorquay.ini"
name="OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
step "The category tree through the OLE DB for OLAP driver (drvhost ... info tree 3)"
echo "   (+ roll-up child, ~ other hierarchy; id, name, short and long label, [children step-children parents step-parents])"
tree=$(VQ_HOME=$out VQ_REGISTRY=$bin/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes \
  "$bin/drvhost" "$bin/libzrdsbw32.so" "$name" info tree 3)
echo "$tree"
say "$(grep -c '#' <<< "$tree") categories to the third level; the dimensions: $(awk -F'\t' '/^ #/ { printf "%s%s", sep, $3; sep = ", " }' <<< "$tree")"
