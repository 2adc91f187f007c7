#!/usr/bin/env bash
# The formats sample converted to the other mode and back: its default
# format, member and blank-row formats, styles, exception definitions and
# atoms are read, renumbered and written back, checked with xmllint.
set -euo pipefail
bin=$1/bin
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
echo
echo "== A report with cell formats and exception definitions converted there and back (zrconvert)"
src=$bin/data/reports/formats.zrx
"$bin/zrconvert" "$src" "$out/formats.other.zrx"
"$bin/zrconvert" "$out/formats.other.zrx" "$out/formats.back.zrx"
lint=ok
for f in "$out/formats.other.zrx" "$out/formats.back.zrx"; do
  if command -v xmllint > /dev/null; then xmllint --noout "$f" || lint=failed; fi
done
echo "  formats.zrx -> $out/formats.other.zrx -> $out/formats.back.zrx (xmllint: $lint)"
count() { grep -c "<$1 " "$2" || true; }
echo "  read: $(count Format "$src") formats, $(count Exception "$src") exception definitions," \
     "$(count FormatAtom "$src") atoms; written back: $(count Format "$out/formats.back.zrx") formats" \
     "(the unused one dropped), $(count Exception "$out/formats.back.zrx") definitions," \
     "$(count FormatAtom "$out/formats.back.zrx") atoms (duplicates merged, the styles' own added)"
grep -E '<Exception ' "$out/formats.back.zrx" | sed -e 's/^ */  /'
