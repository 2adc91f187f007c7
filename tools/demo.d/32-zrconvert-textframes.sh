#!/usr/bin/env bash
# A report with header and footer text frames there and back.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
step "A report with header and footer text frames converted there and back (zrconvert)"
src=$bin/data/reports/textframes.zrx
"$bin/zrconvert" "$src" "$out/textframes.other.zrx"
"$bin/zrconvert" "$out/textframes.other.zrx" "$out/textframes.back.zrx"
lint=ok
for f in "$out/textframes.other.zrx" "$out/textframes.back.zrx"; do
  if command -v xmllint > /dev/null; then xmllint --noout "$f" || lint=failed; fi
done
grep -A1 '<TextFrame Type=' "$out/textframes.back.zrx" | grep -v '^--'
say "textframes.zrx -> textframes.other.zrx -> textframes.back.zrx (xmllint $lint):" \
    "$(grep -c '<TextFrame Type=' "$src") text frames read, $(grep -c '<TextFrame Type=' "$out/textframes.back.zrx") written back"
wrote report "$out/textframes.back.zrx"
