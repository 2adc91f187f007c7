#!/usr/bin/env bash
# The sample cube opened through the OLE DB for OLAP driver by drvhost, as a
# data server loads it, with the provider in its MSOLAP and MDRMSAP flavours.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsbw32.so" ]; then exit 0; fi
out=$1/demo/drvhost
rm -rf "$out"
mkdir -p "$out"
# A program directory of its own, for the trace log setting, with a copy of
# the provider (loaded from the program directory); the registry and the
# cubes are those of the build.
cp "$bin/libolapprov.so" "$out/"
printf '[Vorquay Server - drvhost]\nLogfile=%s/drvhost.log\n' "$out" > "$out/vorquay.ini"
step "The sample cube through the OLE DB for OLAP driver (drvhost libzrdsbw32.so OPENNAME info)"
for provider in MSOLAP MDRMSAP; do
  name="OLE DB for OLAP;localhost;$provider;CATALOG=sales;CUBE=Sales"
  echo "== drvhost libzrdsbw32.so \"$name\" info"
  info=$(VQ_HOME=$out VQ_REGISTRY=$bin/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes \
    "$bin/drvhost" "$bin/libzrdsbw32.so" "$name" info)
  echo "$info"
  say "$provider: $(sed -n 's/^\(dimensions.*measures [0-9]*\).*/\1/p' <<< "$info")"
done
say "the connection report in the driver's trace log: $(ls "$out"/drvhost_*.log | head -1)"
wrote text "$(ls "$out"/drvhost_*.log | head -1)"
