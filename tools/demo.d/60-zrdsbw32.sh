#!/usr/bin/env bash
# The OLE DB for OLAP driver as a C host loads it: every entry point resolved
# by name, the housekeeping calls made, the trace log and call statistics kept.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrdsbw32_c_host" ] || [ ! -f "$bin/libzrdsbw32.so" ]; then exit 0; fi
out=$1/demo/zrdsbw32
rm -rf "$out"
mkdir -p "$out"
"$bin/zrdsbw32_c_host" "$bin/libzrdsbw32.so" "$out"
echo "zrdsbw32: every entry point resolves by name and the housekeeping calls answer"
echo "  trace log:       $(ls "$out"/capi_*.log)"
echo "  call statistics: $out/logtime.txt"
