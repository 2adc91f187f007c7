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


def export(tmp, name, *options, table=TABLE):
    out = os.path.join(tmp, name)
    rc, _, err = run(*options, table, out)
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

    # Nested categories: quarters in one row, each year once in the row
    # below, centred under its three quarters.
    rc, _, err = run("--nested", TABLE, os.path.join(tmp, "flat"))
    check("--nested needs OUTER INNER labels", rc == 1 and "is not 'OUTER INNER'" in err, err)
    check("a refused --nested writes nothing", not os.path.exists(os.path.join(tmp, "flat.gif")))
    nested = export(tmp, "nested", "--type", "Bars", "--nested", table=os.path.join(FIXTURES, "nested.tsv"))
    if nested:
        black = [(i % 640, i // 640) for i, p in enumerate(nested) if p == (0, 0, 0)]
        check("labels drawn", black, "no black pixels")
        bars = [i % 640 for i, p in enumerate(nested) if p not in ((0, 0, 0), (255, 255, 255)) and i // 640 < 300]
        if black and bars:
            # The lowest quarter of the labels' rows holds only the years.
            top, bottom = min(y for _, y in black), max(y for _, y in black)
            years = [x for x, y in black if y >= bottom - (bottom - top) // 4]
            quarters = [x for x, y in black if y == top]
            left, right = min(bars), max(bars)
            first = [x for x in years if x < (left + right) / 2]
            second = [x for x in years if x >= (left + right) / 2]
            check("a year under each half", first and second, years)
            if first and second:
                for got, want in ((sum(first) / len(first), left + (right - left) / 4),
                                  (sum(second) / len(second), left + 3 * (right - left) / 4)):
                    check("year centred under its quarters", abs(got - want) < 8, "%.1f vs %.1f" % (got, want))
                check("the years lie within the middle quarter's slot",
                      max(first) - min(first) < (right - left) / 6, first)
            # Six quarter labels across the top row.
            check("six quarters", max(quarters) - min(quarters) > (right - left) * 2 / 3, quarters)
for f in failures:
    print(f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
