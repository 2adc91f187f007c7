#!/usr/bin/env bash
# The chart sample (reporter mode, one chart of each of the nine types with
# settings away from their defaults) converted to explorer mode and back;
# both files printed, and each chart element of the returned report compared
# with the sample's: its own attributes and children, the frame's flags,
# rectangles and display pattern aside.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/zrconvert" ]; then exit 0; fi
out=$1/demo/zrconvert
mkdir -p "$out"
step "The chart sample converted to explorer mode and back (zrconvert)"
src=$bin/data/reports/sales-charts.zrx
"$bin/zrconvert" "$src" "$out/sales-charts.explorer.zrx"
"$bin/zrconvert" "$out/sales-charts.explorer.zrx" "$out/sales-charts.back.zrx"
for f in "$out/sales-charts.explorer.zrx" "$out/sales-charts.back.zrx"; do
  echo "-- $f"
  cat "$f"
  echo
done
wrote report "$out/sales-charts.explorer.zrx" "$out/sales-charts.back.zrx"
say "sales-charts.zrx -> sales-charts.explorer.zrx -> sales-charts.back.zrx"
result=$(python3 - "$src" "$out/sales-charts.back.zrx" <<'EOF'
import re
import sys
import xml.etree.ElementTree as ET

KINDS = "Pie 3DBar SimpleBar Clustered Stacked SimpleLine MultiLine Correlation Scatter".split()
FRAME = {"FrameCompoundChart", "SingleRowSummariesOnly", "FrameSelected", "FrameVisible", "FrameDrawborder",
         "FrameDrawBackground", "Rect", "DisplayPattern"}


def bare(tag):
    return tag.split("}")[-1].lstrip("_")


def charts(path):
    # Names that start with a digit are the format's own; XML parsers refuse them.
    text = re.sub(r"<(/?)([0-9])", r"<\1_\2", open(path, encoding="utf-8").read())
    found = {}
    for chart in ET.fromstring(text).iter():
        if bare(chart.tag) in KINDS:
            for e in chart.iter():
                e.text = e.tail = None
            own = [(k, v) for k, v in chart.attrib.items() if k not in FRAME]
            found[bare(chart.tag)] = (own, [ET.tostring(c) for c in chart if bare(c.tag) not in FRAME])
    return found


sample, back = charts(sys.argv[1]), charts(sys.argv[2])
changed = [k for k in KINDS if sample.get(k) != back.get(k)]
print("%d chart elements; %s" % (len(sample), "every one came back unchanged" if not changed and
                                 len(sample) == len(KINDS) else "changed: " + ", ".join(changed)))
EOF
)
echo "$result"
say "$result"
