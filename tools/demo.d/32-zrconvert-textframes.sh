#!/usr/bin/env bash
# The text-frame sample converted to the other mode and back: its header
# (styled, aligned spans with fields and a picture) and its footer (plain
# text with fields) are read and written back, checked with xmllint.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
echo
echo "== A report with header and footer text frames converted there and back (zrconvert)"
src=$bin/data/reports/textframes.zrx
"$bin/zrconvert" "$src" "$out/textframes.other.zrx"
"$bin/zrconvert" "$out/textframes.other.zrx" "$out/textframes.back.zrx"
lint=ok
for f in "$out/textframes.other.zrx" "$out/textframes.back.zrx"; do
  if command -v xmllint > /dev/null; then xmllint --noout "$f" || lint=failed; fi
done
echo "  textframes.zrx -> $out/textframes.other.zrx -> $out/textframes.back.zrx (xmllint: $lint)"
# The frames as written back, the picture's bytes cut short for the screen.
grep -A1 '<TextFrame Type=' "$out/textframes.back.zrx" | grep -v '^--' | sed -e 's/^ */  /' -e 's/\(.\{150\}\).*/\1 .../'
