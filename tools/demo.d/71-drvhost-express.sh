#!/usr/bin/env bash
# The sample cube opened through the Express driver by drvhost, as a data
# server loads it: on the local server, which the driver starts from the
# build's Personal Express folder, and on a remote server the SNAPI library
# lists.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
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
step "The sample cube through the Express driver, locally and from a server (drvhost libzrdsxp32.so ... info)"
for name in "Express;Personal Express (local);sales" "Express;olaphost:2000;sales"; do
  echo "== drvhost libzrdsxp32.so \"$name\" info dims measures"
  info=$(VQ_HOME=$out VQ_REGISTRY=$out/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes \
    "$bin/drvhost" "$bin/libzrdsxp32.so" "$name" info dims measures)
  echo "$info"
  say "$name: $(sed -n 's/^\(dimensions.*measures [0-9]*\).*/\1/p' <<< "$info")"
done
say "the driver's trace log (model, drill paths, commands): $out/zrdsxp.log"
wrote text "$out/zrdsxp.log"
