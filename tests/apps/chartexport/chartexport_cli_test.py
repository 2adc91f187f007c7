#!/usr/bin/env python3
"""chartexport as a user runs it: options, a missing value, riser layouts and
value labels; every image written is decoded with PIL (the labels' places are
checked by the engine's own tests through detection nodes).
Usage: chartexport_cli_test.py CHARTEXPORT FIXTURE_DIR"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

CHARTEXPORT, FIXTURES = sys.argv[1], sys.argv[2]
TABLE = os.path.join(FIXTURES, "missing.tsv")
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def run(*args):
    p = subprocess.run([CHARTEXPORT, *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def export(tmp, name, *options):
    out = os.path.join(tmp, name)
    rc, _, err = run(*options, TABLE, out)
    check(name, rc == 0, "exit %d: %s" % (rc, err))
    if rc != 0:
        return None
    with Image.open(out + ".gif") as gif:
        check(name, gif.size == (640, 480), "size %s" % (gif.size,))
        pixels = list(gif.convert("RGB").getdata())
    with Image.open(out + ".bmp") as bmp:
        check(name + " bmp", bmp.size == (640, 480), "size %s" % (bmp.size,))
    return pixels


def differ(a, b):
    return sum(1 for p, q in zip(a, b) if p != q)


rc, out, _ = run("--help")
check("--help", rc == 0 and "--layout" in out and "--labels" in out, out)
rc, _, err = run("--layout", "diagonal", TABLE, "x")
check("unknown layout", rc == 2 and "unknown layout 'diagonal'" in err, err)
with tempfile.TemporaryDirectory() as tmp:
    rc, _, err = run("--type", "Pie", "--layout", "stacked", TABLE, os.path.join(tmp, "pie"))
    check("pie layout", rc == 2 and "no stacked layout" in err, err)
    check("pie layout writes nothing", not os.path.exists(os.path.join(tmp, "pie.gif")))
    lines = export(tmp, "lines", "--type", "Lines")
    area = export(tmp, "area", "--type", "Area")
    stacked = export(tmp, "stacked", "--type", "Area", "--layout", "stacked")
    plain = export(tmp, "bars", "--type", "HBars")
    side = export(tmp, "side", "--type", "HBars", "--layout", "side", "--labels")
    if area and stacked:
        check("stacking moves the areas", differ(area, stacked) > 1000, differ(area, stacked))
    if plain and side:
        check("side by side moves the bars", differ(plain, side) > 1000, differ(plain, side))
    check("a missing value still draws", lines is not None)
    # 3D charts in view presets: the cube is drawn, the missing risers said.
    for bad in ("0", "17", "x"):
        rc, _, err = run("--type", "3D.Bars", "--view", bad, TABLE, os.path.join(tmp, "v"))
        check("bad view " + bad, rc == 2 and "bad --view" in err, err)
    rc, _, err = run("--type", "Bars", "--view", "2", TABLE, os.path.join(tmp, "v"))
    check("view of a 2D chart", rc == 2 and "needs a 3D chart type" in err, err)
    rc, _, err = run("--type", "3D.Bars", "--view", "4", TABLE, os.path.join(tmp, "v"))
    check("3D chart drawn in part", rc == 0 and "status 792" in err, err)
    first = export(tmp, "view1", "--type", "3D.Bars", "--view", "1")
    fourth = export(tmp, "view4", "--type", "3D.Bars", "--view", "4")
    if first and fourth:
        check("the cube shows", len(set(first)) >= 4, set(first))
        check("views differ", differ(first, fourth) > 1000, differ(first, fourth))
for f in failures:
    print(f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
