#!/usr/bin/env python3
"""The colours of the sample report's charts as zrchart draws them from the
sample cube: the 3D bar chart's risers each take their row's series colour
and its floor and walls show their light grey edges; the multi-line chart's
series lines show the same colours, each one the clustered bar chart over
the same rows paints too, so no colour is hard-coded.
Usage: zrchart_looks_test.py ZRCHART"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

ZRCHART = sys.argv[1]
SAMPLE = os.path.join(os.path.dirname(ZRCHART), "data", "reports", "sales-charts.zrx")
ROWS = 4  # the sample report's rows: three product lines and their total
WHITE, BLACK, EDGE_GREY = (255, 255, 255), (0, 0, 0), (192, 192, 192)
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))
    return ok


def colours(path):
    """{colour: pixel count} of a BMP."""
    with Image.open(path) as image:
        return {c: n for n, c in image.convert("RGB").getcolors(1 << 16)}


with tempfile.TemporaryDirectory() as tmp:
    p = subprocess.run([ZRCHART, SAMPLE, tmp], capture_output=True, text=True)
    if check("zrchart", p.returncode == 0, "exit %d: %s" % (p.returncode, p.stderr)):
        clustered = colours(os.path.join(tmp, "04-Clustered.bmp"))
        bars3d = colours(os.path.join(tmp, "02-3DBar.bmp"))
        lines = colours(os.path.join(tmp, "07-MultiLine.bmp"))

        # One riser colour per row, each a colour the clustered bars paint
        # their series with; the lines in the same colours.
        risers = {c for c in bars3d if c not in (WHITE, BLACK, EDGE_GREY)}
        check("3DBar risers", len(risers) == ROWS, "riser colours %s" % sorted(risers))
        check("3DBar risers", risers <= set(clustered), "%s not among the bars' %s" % (sorted(risers), sorted(clustered)))
        check("3DBar edges", bars3d.get(EDGE_GREY, 0) > 100, "%d edge pixels" % bars3d.get(EDGE_GREY, 0))
        drawn = {c for c in lines if c not in (WHITE, BLACK)}
        check("MultiLine series", drawn == risers, "line colours %s, series colours %s" % (sorted(drawn), sorted(risers)))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zrchart: the 3D bar's risers and edges and the multi-line chart's lines in their colours: ok")
