#!/usr/bin/env bash
# The report converter's host: its usage, and what it answers while the
# converter cannot load reports yet.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
echo
echo "== Report converter host (zrconvert --help)"
"$bin/zrconvert" --help
out=$1/demo/zrconvert
mkdir -p "$out"
printf '<?xml version="1.0" standalone="yes"?>\n<Document/>\n' > "$out/sample.zrx"
status=0
"$bin/zrconvert" --cube sales --mode explorer "$out/sample.zrx" "$out/converted.zrx" || status=$?
echo "zrconvert on $out/sample.zrx: exit status $status (nothing written: reports cannot be loaded yet)"
