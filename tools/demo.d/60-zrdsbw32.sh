#!/usr/bin/env bash
# The OLE DB for OLAP driver as a C host loads it: every entry point resolved
# by name, the housekeeping calls made, the trace log and call statistics kept.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrdsbw32_c_host" ] || [ ! -f "$bin/libzrdsbw32.so" ]; then exit 0; fi
out=$1/demo/zrdsbw32
rm -rf "$out"
mkdir -p "$out"
step "The OLE DB for OLAP driver loaded by a C host (zrdsbw32_c_host)"
"$bin/zrdsbw32_c_host" "$bin/libzrdsbw32.so" "$out"
say "every entry point resolves by name and the housekeeping calls answer"
say "trace log $(ls "$out"/capi_*.log), call statistics $out/logtime.txt"
wrote text "$(ls "$out"/capi_*.log)" "$out/logtime.txt"
