#!/usr/bin/env python3
"""zrchart and a report's chart frame larger than --size takes (8192x8192):
the report is refused with the frame's size on standard error and no image
left behind, unless --size gives the size to draw at; a frame at the limit
is drawn at its size.
Usage: zrchart_frame_size_test.py ZRCHART"""
import os
import re
import subprocess
import sys
import tempfile

from zrchart_lines import check, check_image, failures, fields

ZRCHART = sys.argv[1]
SAMPLE = os.path.join(os.path.dirname(ZRCHART), "data", "reports", "sales-charts.zrx")


def with_pie_frame(text, width, height):
    """The report with every rectangle of its pie's frame width x height."""
    pie = re.search(r"<Pie .*?</Pie>", text, re.S)
    frame = re.sub(r"<Rect [^>]*/>", '<Rect T="0" B="%d" L="0" R="%d"/>' % (height, width), pie.group(0))
    return text[:pie.start()] + frame + text[pie.end():]


with open(SAMPLE, encoding="cp1252") as f:
    sample = f.read()

# (frame width, height, --size or None, the exit status, the pie's image size)
CASES = [
    (8192, 300, None, 0, (8192, 300)),
    (8193, 40, None, 6, None),
    (40, 8193, None, 6, None),
    (8193, 40, "200x100", 0, (200, 100)),
]

with tempfile.TemporaryDirectory() as tmp:
    for width, height, size, status, image in CASES:
        what = "a %dx%d frame%s" % (width, height, " with --size " + size if size else "")
        report = os.path.join(tmp, "frame.zrx")
        with open(report, "w", encoding="cp1252") as f:
            f.write(with_pie_frame(sample, width, height))
        out = os.path.join(tmp, "%dx%d-%s" % (width, height, size))
        args = [ZRCHART] + (["--size", size] if size else []) + [report, out]
        try:
            p = subprocess.run(args, capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            check(what, False, "zrchart did not end")
            continue
        if not check(what, p.returncode == status, "exit %d, expected %d: %s" % (p.returncode, status, p.stderr)):
            continue
        if status:
            pie = os.path.join(out, "01-Pie.bmp")
            check(what, p.stderr == "zrchart: %s: the chart frame is %dx%d pixels, larger than 8192x8192 (--size "
                  "draws it smaller)\n" % (pie, width, height), "stderr %r" % p.stderr)
            check(what, p.stdout == "", "stdout %r" % p.stdout)
            check(what, not os.path.exists(out) or os.listdir(out) == [], "left %s" % os.listdir(out))
            continue
        lines = [fields(what, line) for line in p.stdout.splitlines()]
        pies = [line for line in lines if line and line["type"] == "Pie"]
        if check(what, len(pies) == 1 and pies[0]["image"], "no pie image: %r" % p.stdout):
            check_image(what, pies[0]["image"], image)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zrchart: frames larger than --size takes refused, at the limit drawn: ok")
