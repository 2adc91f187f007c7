"""What both zrchart checks read: the chart types, the usage, the line each
image gives, the findings and the decoding of an image."""
import re

from PIL import Image

TYPES = ["Pie", "3DBar", "SimpleBar", "Clustered", "Stacked", "SimpleLine", "MultiLine", "Correlation", "Scatter"]
XY_TYPES = {"Correlation", "Scatter"}
USAGE = ("usage: zrchart --sample TYPE [--size WxH] OUT.bmp\n"
         "       zrchart [--cube NAME] [--size WxH] REPORT.zrx OUTDIR")


def usage_error(err):
    """A usage error on standard error: the reason, and where help is."""
    return err.startswith("zrchart: ") and err.endswith("Try 'zrchart --help' for more information.\n")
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


def fields(what, line):
    """The fields of one line (N as printed), or None when it does not match."""
    m = LINE.match(line)
    if not check(what, m is not None, "line %r" % line):
        return None
    g = m.groups()
    return {
        "n": g[0], "type": g[1], "rows": int(g[2]), "cols": int(g[3]),
        "range": (float(g[4]), float(g[5])),
        "range2": None if g[6] is None else (float(g[6]), float(g[7])),
        "scale": None if g[8] is None else (float(g[8]), float(g[9])),
        "frame": tuple(int(v) for v in g[10:14]),
        "image": None if g[14] is None else (g[14], int(g[15]), int(g[16])),
    }


# More colours than this are counted as this many plus one: counting them
# all is slow and no check needs the exact number.
MAX_COLOURS = 256


def decoded(what, path):
    """(size, number of colours up to MAX_COLOURS + 1) of the BMP as PIL
    reads it, or None."""
    try:
        with Image.open(path) as image:
            check(what, image.format == "BMP", "format %s" % image.format)
            colours = image.convert("RGB").getcolors(MAX_COLOURS)
            return image.size, MAX_COLOURS + 1 if colours is None else len(colours)
    except Exception as e:  # noqa: BLE001 - any decoder failure is the finding
        check(what, False, "PIL cannot open %s: %s" % (path, e))
        return None


def check_image(what, image, size):
    """The image a line names (path, width, height) is a BMP that PIL opens
    at the size with the width rounded up to a multiple of 8, in more than
    one colour."""
    path, width, height = image
    expected = ((size[0] + 7) // 8 * 8, size[1])
    check(what, (width, height) == expected, "line gives %dx%d, expected %s" % (width, height, expected))
    got = decoded(what, path)
    if got:
        check(what, got[0] == expected, "PIL size %s, expected %s" % (got[0], expected))
        check(what, got[1] > 1, "a single colour")
