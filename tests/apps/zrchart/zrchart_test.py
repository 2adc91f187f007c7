#!/usr/bin/env python3
"""zrchart as a user runs it: the sample chart of each of the nine types
drawn into a BMP that PIL decodes at the asked height and at the width
rounded up to a multiple of 8, with the line it prints checked against the
image; a zero-width size exports nothing and shows no scale; a missing or
damaged template still draws (the program run from a directory of its own,
where the template path points); bad arguments give the usage line and
status 2.
Usage: zrchart_test.py ZRCHART BUILT_TEMPLATE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

ZRCHART, TEMPLATE = sys.argv[1], sys.argv[2]
TYPES = ["Pie", "3DBar", "SimpleBar", "Clustered", "Stacked", "SimpleLine", "MultiLine", "Correlation", "Scatter"]
XY_TYPES = {"Correlation", "Scatter"}
USAGE = "usage: zrchart --sample TYPE [--size WxH] OUT.bmp"
NUMBER = r"(-?[0-9.e+-]+|-?inf|nan)"
LINE = re.compile(
    r"^(\d+) (\S+) rows=(-?\d+) cols=(-?\d+) range=%s\.\.%s(?: range2=%s\.\.%s)? "
    r"scale=(?:none|%s\.\.%s) frame=(-?\d+),(-?\d+),(-?\d+),(-?\d+) image=(?:none|(\S+) (\d+)x(\d+))$"
    % ((NUMBER,) * 6))
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))
    return ok


def run(*args, program=ZRCHART):
    p = subprocess.run([program, *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def parse(what, out):
    """The one line's fields, or None."""
    lines = out.splitlines()
    if not check(what, len(lines) == 1, "expected one line, got %r" % out):
        return None
    m = LINE.match(lines[0])
    if not check(what, m is not None, "line %r" % lines[0]):
        return None
    g = m.groups()
    return {
        "n": int(g[0]), "type": g[1], "rows": int(g[2]), "cols": int(g[3]),
        "range": (float(g[4]), float(g[5])),
        "range2": None if g[6] is None else (float(g[6]), float(g[7])),
        "scale": None if g[8] is None else (float(g[8]), float(g[9])),
        "frame": tuple(int(v) for v in g[10:14]),
        "image": None if g[14] is None else (g[14], int(g[15]), int(g[16])),
    }


def decoded(what, path):
    """(size, number of colours) of the BMP as PIL reads it, or None."""
    try:
        with Image.open(path) as image:
            check(what, image.format == "BMP", "format %s" % image.format)
            colours = image.convert("RGB").getcolors(1 << 24)
            return image.size, len(colours)
    except Exception as e:  # noqa: BLE001 - any decoder failure is the finding
        check(what, False, "PIL cannot open %s: %s" % (path, e))
        return None


def draws(what, tmp, chart_type, size=None, program=ZRCHART):
    """Runs one sample drawing that must give an image; its fields."""
    out = os.path.join(tmp, "%s.bmp" % what.replace(" ", "_"))
    args = ["--sample", chart_type] + (["--size", "%dx%d" % size] if size else []) + [out]
    rc, stdout, err = run(*args, program=program)
    if not check(what, rc == 0, "exit %d: %s" % (rc, err)):
        return None
    fields = parse(what, stdout)
    if fields is None:
        return None
    width, height = size or (640, 480)
    expected = ((width + 7) // 8 * 8, height)
    check(what, fields["n"] == 1 and fields["type"] == chart_type, "heading %r" % stdout)
    check(what, fields["image"] == (out,) + expected, "image %s, expected %s %s" % (fields["image"], out, expected))
    got = decoded(what, out)
    if got:
        check(what, got[0] == expected, "PIL size %s, expected %s" % (got[0], expected))
        check(what, got[1] > 1, "a single colour")
    # The engine's counts of the sample's ten rows and ten columns.
    check(what, 1 <= fields["rows"] <= 10 and 1 <= fields["cols"] <= 20, "counts %s" % stdout)
    check(what, (fields["range2"] is not None) == (chart_type in XY_TYPES), "range2 %s" % stdout)
    scale = fields["scale"]
    if check(what, scale is not None, "no scale read back: %s" % stdout):
        check(what, scale[0] < scale[1], "scale %s" % (scale,))
    left, top, right, bottom = fields["frame"]
    check(what, -16383 <= left <= right <= 16383 and -16383 <= bottom <= top <= 16383,
          "frame %s" % (fields["frame"],))
    return fields


with tempfile.TemporaryDirectory() as tmp:
    # The nine types at an odd width, one at the default size.
    for chart_type in TYPES:
        draws(chart_type, tmp, chart_type, (203, 150))
    draws("default size", tmp, "SimpleBar")

    # A zero-width rectangle exports nothing and reads no scale back.
    for size in ["0x150", "0x0"]:
        what = "size " + size
        out = os.path.join(tmp, "empty.bmp")
        rc, stdout, err = run("--sample", "Clustered", "--size", size, out)
        check(what, rc == 0, "exit %d: %s" % (rc, err))
        fields = parse(what, stdout)
        if fields:
            check(what, fields["scale"] is None and fields["image"] is None, stdout)
        check(what, not os.path.exists(out), "an image was written")

    # Run from a program directory of its own, the program finds no template
    # there, or a damaged one: the chart still draws, and each damaged
    # template gives the same image as none at all.
    home = os.path.join(tmp, "home")
    os.mkdir(home)
    program = os.path.join(home, "zrchart")
    shutil.copy(ZRCHART, program)
    with open(TEMPLATE, "rb") as f:
        built = f.read()
    cases = [("no template", None), ("template cut in half", built[: len(built) // 2]),
             ("template header only", built[:256]), ("not a template", b"BM" + bytes(300))]
    reference = None
    for what, content in cases:
        target = os.path.join(home, "viru15.vzt")
        if content is not None:
            with open(target, "wb") as f:
                f.write(content)
        elif os.path.exists(target):
            os.remove(target)
        fields = draws(what, tmp, "3DBar", (160, 120), program=program)
        if fields and fields["image"]:
            with open(fields["image"][0], "rb") as f:
                image = f.read()
            if reference is None:
                reference = image
            else:
                check(what, image == reference, "draws otherwise than without a template")

    # Bad arguments: the usage line on stderr, status 2, nothing written.
    out = os.path.join(tmp, "bad.bmp")
    bad = [[], [out], ["--sample"], ["--sample", "Pie"], ["--sample", "pie", out], ["--sample", "Legend", out],
           ["--sample", "Pie", "--size", "100", out], ["--sample", "Pie", "--size", "x100", out],
           ["--sample", "Pie", "--size", "100x", out], ["--sample", "Pie", "--size", "-5x100", out],
           ["--sample", "Pie", "--size", "100x+5", out], ["--sample", "Pie", "--size", "99999x100", out],
           ["--sample", "Pie", "--size", "1e2x100", out], ["--sample", "Pie", out, out + "2"],
           ["--sample", "Pie", "--colour", "red", out], ["--sample", "Pie", "--sample", "3DBar", out],
           ["--sample", "Pie", "--size"]]
    for args in bad:
        what = "arguments %s" % args
        rc, stdout, err = run(*args)
        check(what, rc == 2, "exit %d" % rc)
        check(what, err.strip() == USAGE and stdout == "", "stdout %r stderr %r" % (stdout, err))
        check(what, not os.path.exists(out), "an image was written")
    rc, stdout, _ = run("--help")
    check("--help", rc == 0 and stdout.startswith(USAGE), "exit %d: %r" % (rc, stdout))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zrchart: nine sample charts, zero width, missing and damaged templates, bad arguments: ok")
