#!/usr/bin/env bash
# The zero-suppression and ranking samples converted to the other mode:
# the lines hidden by zero suppression and the ranks of the governing rank
# member are written into the converted reports, checked with xmllint.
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
ranks=$(sed -n 's/.*<Item RefId="\([0-9]*\)" Value="\([0-9]*\)".*/\1 \2/p' "$out/ranking.zrx" | sort -k2 -n |
  while read -r id rank; do printf '%s%s %s' "${sep:-}" "$rank" "$(name_of "$id" "$out/ranking.zrx")"; sep=", "; done)
echo "ranks: $ranks"
say "ranks by revenue: ${ranks:-none}"
