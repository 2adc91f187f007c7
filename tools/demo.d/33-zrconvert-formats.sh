#!/usr/bin/env bash
# A report with cell formats and exception definitions there and back.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
step "A report with cell formats and exception definitions converted there and back (zrconvert)"
src=$bin/data/reports/formats.zrx
"$bin/zrconvert" "$src" "$out/formats.other.zrx"
"$bin/zrconvert" "$out/formats.other.zrx" "$out/formats.back.zrx"
lint=ok
for f in "$out/formats.other.zrx" "$out/formats.back.zrx"; do
  if command -v xmllint > /dev/null; then xmllint --noout "$f" || lint=failed; fi
done
count() { grep -c "<$1 " "$2" || true; }
grep -E '<Exception ' "$out/formats.back.zrx"
say "read $(count Format "$src") formats, $(count Exception "$src") exception definitions, $(count FormatAtom "$src") atoms"
say "written back (xmllint $lint): $(count Format "$out/formats.back.zrx") formats (the unused one dropped)," \
    "$(count Exception "$out/formats.back.zrx") definitions, $(count FormatAtom "$out/formats.back.zrx") atoms"
wrote report "$out/formats.back.zrx"
