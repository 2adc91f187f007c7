#!/usr/bin/env bash
# The sample cube opened through the Express driver by drvhost, as a data
# server loads it: on the local server, which the driver starts from the
# build's Personal Express folder, and on a remote server the SNAPI library
# lists.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/drvhost" ] || [ ! -f "$bin/libzrdsxp32.so" ] || [ ! -f "$bin/libxwsnlr32.so" ]; then exit 0; fi
out=$1/demo/drvhost-express
rm -rf "$out"
mkdir -p "$out/snapi"
# A SNAPI folder of its own: the library, and the list of the remote
# servers it can reach.
cp "$bin/libxwsnlr32.so" "$out/snapi/"
printf 'olaphost:2000\n' > "$out/snapi/xwsnlr32.servers"
printf '[Vorquay Server - Express]\nLogfile=%s/zrdsxp.log\nSnapiDLLPath=%s/snapi\nPCXWIN=%s/pcxwin\n' \
  "$out" "$out" "$bin" > "$out/vorquay.ini"
: > "$out/registry.ini"
for name in "Express;Personal Express (local);sales" "Express;olaphost:2000;sales"; do
  echo
  echo "== drvhost libzrdsxp32.so \"$name\" info dims measures"
  VQ_HOME=$out VQ_REGISTRY=$out/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes \
    "$bin/drvhost" "$bin/libzrdsxp32.so" "$name" info dims measures
done
echo "  the driver's trace log (model, drill paths, commands): $out/zrdsxp.log"
