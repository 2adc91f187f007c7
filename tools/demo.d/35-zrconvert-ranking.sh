#!/usr/bin/env bash
# The zero-suppression and ranking samples converted to the other mode:
# the lines hidden by zero suppression written into the converted report,
# and the ranks its cells show, checked with xmllint.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
out=$1/demo/zrconvert
[ -x "$bin/zrconvert" ] || exit 0
mkdir -p "$out"
step "Zero suppression and ranking written by a conversion (zrconvert)"
# The written ids name categories through each report's own DataPool.
names() {
  sed -n 's/.*<ZRDSID CatId="\([0-9]*\)" DimIdx="[0-9]*" Code="\([^"]*\)".*/\1 \2/p' "$1"
}
name_of() { names "$2" | awk -v id="$1" '$1 == id { $1 = ""; sub(/^ /, ""); print }'; }
for sample in zero-suppression ranking; do
  "$bin/zrconvert" "$bin/data/reports/$sample.zrx" "$out/$sample.zrx"
  lint=ok
  if command -v xmllint > /dev/null; then xmllint --noout "$out/$sample.zrx" || lint=failed; fi
  echo "$sample.zrx -> $out/$sample.zrx (xmllint: $lint)"
  wrote report "$out/$sample.zrx"
done
hidden=""
for id in $(sed -n 's/.*<Category RefId="\([0-9]*\)" Hidden="4".*/\1/p' "$out/zero-suppression.zrx"); do
  hidden+="${hidden:+, }$(name_of "$id" "$out/zero-suppression.zrx")"
done
say "hidden by zero suppression: ${hidden:-none}"
# The ranks as the converted report shows them: its cells under zrbind,
# the rank column's numbers, each with its row.
ranks=""
if [ -x "$bin/zrbind" ]; then
  label=$(sed -n 's/.*<RankInfo [^>]*Label="\([^"]*\)".*/\1/p' "$out/ranking.zrx" | head -n 1)
  ranks=$("$bin/zrbind" --cells "$out/ranking.zrx" |
    awk -F '\t' -v label="$label" '$2 == label && $3 ~ /^[0-9]+$/ { print $3 "\t" $1 }' | sort -n |
    awk -F '\t' '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
fi
echo "ranks: $ranks"
say "ranks by revenue: ${ranks:-none}"
