#!/usr/bin/env bash
# The sample cube through the data-server client three ways: read directly,
# and through each driver, which the client loads from the program directory
# when a driver cube file on the cube search path names it
# (data/cubes/sales-odbo.zdc, data/cubes/sales-express.zdc).
set -euo pipefail
bin=$(cd "$1/bin" && pwd)
if [ ! -x "$bin/cubeinfo" ] || [ ! -f "$bin/libzrdsbw32.so" ] || [ ! -f "$bin/libzrdsxp32.so" ]; then exit 0; fi
out=$1/demo/cubeinfo-drivers
rm -rf "$out"
mkdir -p "$out"
# A program directory of its own: the drivers and what they load, linked
# from the build, and settings naming the Personal Express folder and the
# drivers' trace logs.
for lib in libzrdsbw32.so libzrdsxp32.so libolapprov.so libxwsnlr32.so; do ln -s "$bin/$lib" "$out/$lib"; done
printf '[Vorquay Server - Express]\nLogfile=%s/zrdsxp.log\nPCXWIN=%s\n[Vorquay Server - zrds32]\nLogfile=%s/zrdsbw.log\n[Vorquay Server - MS SSOS ODBO]\nHALVORN_MISSING=1\n' \
  "$out" "$bin" "$out" > "$out/vorquay.ini"
for cube in sales sales-odbo sales-express; do
  echo
  echo "== cubeinfo $cube"
  VQ_HOME=$out VQ_REGISTRY=$bin/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes "$bin/cubeinfo" "$cube" > "$out/$cube.txt"
  cat "$out/$cube.txt"
done
echo "  the three listings: $out/{sales,sales-odbo,sales-express}.txt; the drivers' trace logs beside them"
