#!/usr/bin/env bash
# The sample cube through the data-server client three ways: its own cube
# file, and through each of the two drivers (the client loads the driver a
# cube's connection file names).
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/cubeinfo" ] || [ ! -f "$bin/libzrdsbw32.so" ] || [ ! -f "$bin/libzrdsxp32.so" ]; then exit 0; fi
out=$1/demo/cubeinfo-drivers
rm -rf "$out"
mkdir -p "$out"
for lib in libzrdsbw32.so libzrdsxp32.so libolapprov.so libxwsnlr32.so; do ln -s "$bin/$lib" "$out/$lib"; done
printf '[Vorquay Server - Express]\nLogfile=%s/zrdsxp.log\nPCXWIN=%s\n[Vorquay Server - zrds32]\nLogfile=%s/zrdsbw.log\n[Vorquay Server - MS SSOS ODBO]\nHALVORN_MISSING=1\n' \
  "$out" "$bin" "$out" > "$out/vorquay.ini"
step "The same cube through the cube file, the OLE DB for OLAP driver and the Express driver (cubeinfo)"
names=()
for cube in sales sales-odbo sales-express; do
  echo "== cubeinfo $cube"
  VQ_HOME=$out VQ_REGISTRY=$bin/registry.ini ZRDS_CUBE_PATH=$bin/data/cubes "$bin/cubeinfo" "$cube" > "$out/$cube.txt"
  cat "$out/$cube.txt"
  say "$(printf '%-14s' "$cube:") $(sed -n 3p "$out/$cube.txt")"
  # The first region, as this source names it.
  names+=("$cube \"$(awk 'tolower($1) ~ /regions/ { f = 1 } f && /children:/ { sub(/.*children: */, ""); sub(/,.*/, ""); print; exit }' "$out/$cube.txt")\"")
  wrote text "$out/$cube.txt"
done
# Reports store names, and each source names the members its own way.
say "one cube, its members named three ways: Europe is $(printf '%s, ' "${names[@]}" | sed 's/, $//')."
say "A report keeps the names of the cube it was saved on: the sample reports open on sales only (docs/limits.md)."
