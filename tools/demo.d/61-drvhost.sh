#!/usr/bin/env bash
# The sample cube opened through the OLE DB for OLAP driver by drvhost, as a
# data server loads it, with the provider in its MSOLAP and MDRMSAP flavours.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ]; then exit 0; fi
out=$1/demo/drvhost
rm -rf "$out"
mkdir -p "$out"
# A program directory of its own, for the trace log setting, with a copy of
# the provider (loaded from the program directory); the registry and the
# cubes are those of the build.
cp "$bin/libolapprov.so" "$out/"
printf '[Vorquay Server - drvhost]\nLogfile=%s/drvhost.log\n' "$out" > "$out/vorquay.ini"
echo
for provider in MSOLAP MDRMSAP; do
  name="OLE DB for OLAP;localhost;$provider;CATALOG=sales;CUBE=Sales"
  echo "== drvhost libzrdsbw32.so \"$name\""
  VQ_HOME=$out VQ_REGISTRY=$bin/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes "$bin/drvhost" "$bin/libzrdsbw32.so" "$name"
done
echo "  connection report in the trace log: $(ls "$out"/drvhost_*.log | head -1)"
