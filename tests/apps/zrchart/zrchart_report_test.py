#!/usr/bin/env python3
"""zrchart over whole reports, as a user runs it: every chart frame of the
sample report drawn from the sample cube into a BMP that PIL decodes at the
frame's size (width rounded up to a multiple of 8), with the range of each
line checked against the cube itself, read with SQL; a hidden chart giving
its line and no image; the compound chart of
the explorer sample drawn one image per tile, also when its tiles take
more than the frame holds at once; --size; a report without
charts; the failures with the converter's statuses, no line printed and
no image left behind; and images that cannot be written, each named with
its reason while the other charts are drawn.
Usage: zrchart_report_test.py ZRCHART GUARDED_CUBE"""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_run import run_host  # noqa: E402
from zrchart_lines import TYPES, XY_TYPES, check, check_image, failures, fields, usage_error

ZRCHART, GUARDED = sys.argv[1], sys.argv[2]
DATA = os.path.join(os.path.dirname(ZRCHART), "data")
CUBE = os.path.join(DATA, "cubes", "sales.mdc")
SAMPLE = os.path.join(DATA, "reports", "sales-charts.zrx")
EXPLORER = os.path.join(DATA, "reports", "sales-charts-explorer.zrx")
SINGLE_ROW = {"Pie", "SimpleBar", "SimpleLine", "Correlation", "Scatter"}


def run(args, env=None):
    p = subprocess.run([ZRCHART, *args], capture_output=True, text=True, env=env)
    return p.returncode, p.stdout, p.stderr


def parse(what, out):
    """The fields of every line, or None when one does not match."""
    lines = [fields(what, text) for text in out.splitlines()]
    return None if None in lines else lines


def close(a, b):
    return abs(a - b) <= 0.005 + 1e-9 * abs(b)


def check_range(what, got, want):
    check(what, close(got[0], want[0]) and close(got[1], want[1]), "range %s, the cube gives %s" % (got, want))


# ---- the report, read as text (its "3DBar" element is no XML name) ----

def elements(text, names):
    """(name, attributes, body) of each top-level element of the names, in
    report order."""
    pattern = re.compile(r"<(%s)((?:\s+\w+=\"[^\"]*\")*)\s*(/>|>(.*?)</\1>)" % "|".join(map(re.escape, names)),
                         re.S)
    return [(m.group(1), dict(re.findall(r"(\w+)=\"([^\"]*)\"", m.group(2))), m.group(4) or "")
            for m in pattern.finditer(text)]


def layout_rect(body):
    """The size of the frame's rectangle in the view's layout mode (1, the
    second Rect, for a loaded report)."""
    rects = re.findall(r"<Rect T=\"(-?\d+)\" B=\"(-?\d+)\" L=\"(-?\d+)\" R=\"(-?\d+)\"/>", body)
    t, b, l, r = map(int, rects[1])
    return r - l, b - t


def axis_categories(text, axis):
    """The category codes of a reporter axis, in order."""
    block = re.search(r"<ReportAxis Identifier=\"%s\">(.*?)</ReportAxis>" % axis, text, re.S).group(1)
    codes = dict(re.findall(r"<ZRDSID CatId=\"(\d+)\" DimIdx=\"\d+\" Code=\"([^\"]*)\"/>", text))
    return [codes[ref] for ref in re.findall(r"<Category RefId=\"(\d+)\"/>", block)]


# ---- the cube ----

class Cube:
    def __init__(self, path):
        self.db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.db.close()

    def id(self, name):
        return self.db.execute("SELECT object FROM texts WHERE kind = 0 AND text = ?", (name,)).fetchone()[0]

    def children(self, name):
        """The rolled-up children of a category, in their order."""
        return [row[0] for row in self.db.execute(
            "SELECT t.text FROM relations r JOIN texts t ON t.object = r.child AND t.kind = 0"
            " WHERE r.parent = ? AND r.rollup = 1 ORDER BY r.seq", (self.id(name),))]

    def value(self, column, product, year):
        under = ("IN (WITH RECURSIVE d(id) AS (SELECT ? UNION SELECT r.child FROM relations r JOIN d"
                 " ON r.parent = d.id) SELECT id FROM d)")
        return self.db.execute("SELECT TOTAL(%s) FROM facts WHERE product %s AND month %s" % (column, under, under),
                               (self.id(product), self.id(year))).fetchone()[0]


def span(values):
    return min(values), max(values)


def expected_ranges(cube, chart, rows, cols):
    """What the chart's range computation gives over the cells it shows: the
    first row for a single-row chart (the document's current row, the first
    on a load), every row otherwise; revenue, and cost on the second axis of
    an XY chart."""
    shown = rows[:1] if chart in SINGLE_ROW else rows
    revenue = [[cube.value("revenue", r, c) for c in cols] for r in shown]
    if chart == "Stacked":
        cells = [v for row in revenue for v in row]
        low, high = min(cells), max(cells)
        sums = [sum(v for v in column if v >= 0) for column in zip(*revenue)]
        negatives = [sum(v for v in column if v < 0) for column in zip(*revenue)]
        return (min([low] + [n for n in negatives if n < 0]), max(0.0, max([high] + sums))), None
    first = span([abs(v) if chart == "Pie" else v for row in revenue for v in row])
    if chart == "Scatter":
        return first, span([cube.value("cost", rows[0], c) for c in cols])
    if chart == "Correlation":
        low, high = span([cube.value("cost", rows[0], c) for c in cols])
        return (first[0], max(first[1], 0.0)), (low, max(high, 0.0))
    return (first[0], max(first[1], 0.0)), None


def check_report(tmp, name, report):
    """Every chart frame of a reporter-mode report over the sample cube, in
    report order: its line, its range against the cube, its image; the
    names of the images written."""
    with open(report, encoding="cp1252") as f:
        text = f.read()
    frames = elements(text, TYPES)
    rows, cols = axis_categories(text, "row"), axis_categories(text, "col")
    out = os.path.join(tmp, name, "not", "yet", "there")
    rc, stdout, err = run([report, out])
    if not check(name, rc == 0, "exit %d: %s" % (rc, err)):
        return []
    lines = parse(name, stdout)
    if lines is None or not check(name, len(lines) == len(frames), "%d lines for %d frames" %
                                  (len(lines), len(frames))):
        return []
    written = []
    for i, ((chart, attributes, body), line) in enumerate(zip(frames, lines), 1):
        what = "%s %02d %s" % (name, i, chart)
        check(what, (line["n"], line["type"]) == ("%02d" % i, chart), "heading %s %s" % (line["n"], line["type"]))
        check(what, (line["range2"] is not None) == (chart in XY_TYPES), "range2 %s" % (line["range2"],))
        with Cube(CUBE) as cube:
            want, want2 = expected_ranges(cube, chart, rows, cols)
        check_range(what, line["range"], want)
        if want2 and line["range2"]:
            check_range(what + " second axis", line["range2"], want2)
        path = os.path.join(out, "%02d-%s.bmp" % (i, chart))
        if attributes.get("Visible") == "false":
            # The report hides it: the chart draws nothing.
            check(what, line["image"] is None and not os.path.exists(path), "a hidden chart gave an image")
            continue
        if check(what, line["image"] is not None and line["image"][0] == path, "image %s" % (line["image"],)):
            check_image(what, line["image"], layout_rect(body))
            written.append(os.path.basename(path))
    check(name, sorted(os.listdir(out)) == sorted(written), "files %s" % sorted(os.listdir(out)))
    return written


def check_sample(tmp):
    """The sample report: nine chart frames, nine images."""
    written = check_report(tmp, "sample", SAMPLE)
    check("sample", len(written) == len(TYPES), "%d images" % len(written))


def check_hidden(tmp):
    """The sample with its multi-line chart hidden: that frame's line names
    no image and the others draw as before."""
    with open(SAMPLE, encoding="cp1252") as f:
        text = f.read()
    hidden = os.path.join(tmp, "hidden.zrx")
    with open(hidden, "w", encoding="cp1252") as f:
        f.write(text.replace("<MultiLine ", '<MultiLine Visible="false" ', 1))
    written = check_report(tmp, "hidden", hidden)
    check("hidden", len(written) == len(TYPES) - 1 and not any("MultiLine" in w for w in written),
          "images %s" % written)


def check_explorer(tmp):
    with open(EXPLORER, encoding="cp1252") as f:
        text = f.read()
    (chart, attributes, body), = elements(text, TYPES)
    check("explorer", attributes.get("FrameCompoundChart") == "true", "not a compound frame")
    out = os.path.join(tmp, "explorer")
    rc, stdout, err = run([EXPLORER, out])
    if not check("explorer", rc == 0, "exit %d: %s" % (rc, err)):
        return
    lines = parse("explorer", stdout)
    if lines is None or not check("explorer", lines != [], "no tile drawn"):
        return
    # One tile of clustered bars over the product lines and the two years;
    # a tile shows no summary.
    with Cube(CUBE) as cube:
        products, years = cube.children("All products"), cube.children("All years")
        want = span([cube.value("revenue", p, y) for p in products for y in years])
    width, height = layout_rect(body)
    for k, line in enumerate(lines, 1):
        what = "explorer tile %d" % k
        path = os.path.join(out, "01-%s-%d.bmp" % (chart, k))
        check(what, (line["n"], line["type"]) == ("01", chart), "heading %s %s" % (line["n"], line["type"]))
        if check(what, line["image"] is not None and line["image"][0] == path, "image %s" % (line["image"],)):
            check_image(what, line["image"], line["image"][1:])
            check(what, line["image"][1] <= (width + 7) // 8 * 8 and line["image"][2] <= height,
                  "a tile larger than its frame")
    check_range("explorer tile 1", lines[0]["range"], (want[0], max(want[1], 0.0)))
    check("explorer", sorted(os.listdir(out)) == sorted("01-%s-%d.bmp" % (chart, k) for k in range(1, len(lines) + 1)),
          "files %s" % sorted(os.listdir(out)))


def pixels(what, path):
    """The RGB pixels of a BMP as PIL decodes it, or None."""
    try:
        with Image.open(path) as image:
            return image.convert("RGB").tobytes()
    except Exception as e:  # noqa: BLE001 - any decoder failure is the finding
        check(what, False, "PIL cannot open %s: %s" % (path, e))
        return None


def check_tiles(tmp):
    """The explorer sample with its rows nested by product line and type:
    one tile of clustered bars per product line, more than the frame's
    chart area holds at once. Every tile gives its image and its line, the
    images of the tiles differ, all share the chart's range over every type
    and year, and they are the images one page tall enough for all of them
    gives."""
    with open(EXPLORER, encoding="cp1252") as f:
        text = f.read()
    nested = text.replace('<NestGroup RefId="2001">\n          <NestLevel/>',
                          '<NestGroup RefId="2001">\n          <NestLevel/>\n          <NestLevel/>', 1)
    if not check("tiles", nested != text, "the sample's row nest changed"):
        return
    report = os.path.join(tmp, "tiles.zrx")
    with open(report, "w", encoding="cp1252") as f:
        f.write(nested)
    (chart, _, body), = elements(text, TYPES)
    with Cube(CUBE) as cube:
        lines_of_products, years = cube.children("All products"), cube.children("All years")
        want = span([cube.value("revenue", t, y) for p in lines_of_products for t in cube.children(p) for y in years])
    width, height = layout_rect(body)
    drawn = {}
    for name, args in (("paged", []), ("one page", ["--size", "%dx%d" % (width, height * len(lines_of_products))])):
        out = os.path.join(tmp, "tiles", name.replace(" ", "-"))
        rc, stdout, err = run(args + [report, out])
        if not check("tiles " + name, rc == 0, "exit %d: %s" % (rc, err)):
            return
        lines = parse("tiles " + name, stdout)
        if lines is None or not check("tiles " + name, len(lines) == len(lines_of_products),
                                      "%d lines for %d product lines" % (len(lines), len(lines_of_products))):
            return
        images = []
        for k, line in enumerate(lines, 1):
            what = "tiles %s %d" % (name, k)
            path = os.path.join(out, "01-%s-%d.bmp" % (chart, k))
            check(what, (line["n"], line["type"]) == ("01", chart), "heading %s %s" % (line["n"], line["type"]))
            check_range(what, line["range"], (want[0], max(want[1], 0.0)))
            if check(what, line["image"] is not None and line["image"][0] == path, "image %s" % (line["image"],)):
                check_image(what, line["image"], lines[0]["image"][1:])
                images.append(pixels(what, path))
        check("tiles " + name, len(set(images)) == len(lines), "tiles with the same pixels")
        check("tiles " + name, sorted(os.listdir(out)) == sorted("01-%s-%d.bmp" % (chart, k)
                                                                  for k in range(1, len(lines) + 1)),
              "files %s" % sorted(os.listdir(out)))
        drawn[name] = images
    check("tiles", drawn["paged"] == drawn["one page"], "paged tiles differ from those of one page")


def check_size(tmp):
    """--size overrides every frame's rectangle."""
    out = os.path.join(tmp, "sized")
    rc, stdout, err = run(["--size", "203x150", SAMPLE, out])
    lines = parse("--size", stdout) if check("--size", rc == 0, "exit %d: %s" % (rc, err)) else None
    for line in lines or []:
        if line["image"]:
            check_image("--size %s %s" % (line["n"], line["type"]), line["image"], (203, 150))
    check("--size", lines and any(line["image"] for line in lines), "no image")


def guarded_home(tmp):
    """A cube search path holding the guarded cube, and its environment."""
    home = os.path.join(tmp, "cubes")
    os.mkdir(home)
    shutil.copy(GUARDED, os.path.join(home, "guarded.mdc"))
    return dict(os.environ, ZRDS_CUBE_PATH=home)


def run_limited(args, limit=None):
    return run_host([ZRCHART, *args], limit)


def check_not_written(tmp):
    """The third chart's image cannot be written (a folder, a link or a FIFO
    holds its name): it is named with the reason and left alone, the other
    charts are drawn and every line printed, and the run fails at its end.
    Under a file size limit no image is written, each says why and no
    temporary file is left."""
    for kind, reason in (("folder", "a folder"), ("link", "a symbolic link"), ("fifo", "a FIFO")):
        what = "an image in place of a " + kind
        taken = os.path.join(tmp, "taken-" + kind)
        os.makedirs(taken)
        dest = os.path.join(taken, "03-SimpleBar.bmp")
        {"folder": os.mkdir, "fifo": os.mkfifo, "link": lambda d: os.symlink("missing", d)}[kind](dest)
        rc, stdout, err = run_limited([SAMPLE, taken])
        check(what, rc == 1 and err == "zrchart: %s: no image written: %s\n" % (dest, reason),
              "exit %s: %r" % (rc, err))
        lines = parse(what, stdout) or []
        check(what, [line["type"] for line in lines] == TYPES, stdout)
        check(what, [line["image"] is None for line in lines] == [t == "SimpleBar" for t in TYPES], stdout)
        names = sorted(os.listdir(taken))
        check(what, len(names) == len(TYPES) and all(os.path.isfile(os.path.join(taken, n)) for n in names
                                                      if n != "03-SimpleBar.bmp"), "left %s" % names)
        check(what + " left alone", os.path.lexists(dest) and not os.path.isfile(dest))

    limited = os.path.join(tmp, "limited")
    os.makedirs(limited)
    rc, stdout, err = run_limited([SAMPLE, limited], limit=4000)
    said = err.splitlines()
    check("a file size limit", rc == 1 and len(said) == len(TYPES) and
          all(line.endswith(": no image written: File too large") for line in said), "exit %s: %r" % (rc, err))
    check("a file size limit", os.listdir(limited) == [], "left %s" % os.listdir(limited))


def check_failures(tmp):
    """The converter's statuses; nothing written on a failure."""
    with open(SAMPLE, encoding="cp1252") as f:
        text = f.read()
    missing_cube = os.path.join(tmp, "missing-cube.zrx")
    with open(missing_cube, "w", encoding="cp1252") as f:
        f.write(text.replace('Cube="sales"', 'Cube="nosuchcube"', 1))
    a_file = os.path.join(tmp, "a-file")
    open(a_file, "w").close()
    dangling = os.path.join(tmp, "dangling")
    os.symlink("nowhere", dangling)
    out = os.path.join(tmp, "failed")
    env = guarded_home(tmp)
    # (what, arguments, status, what stderr holds (None: the usage), env)
    cases = [
        ("nothing named", [], 2, None, None),
        ("no output folder", [SAMPLE], 3, "zrchart: no output folder named", None),
        ("three operands", [SAMPLE, out, out], 2, None, None),
        ("unknown option", ["--colour", "red", SAMPLE, out], 2, None, None),
        ("--cube without its value", [SAMPLE, out, "--cube"], 2, None, None),
        ("--cube twice", ["--cube", "sales", "--cube", "sales", SAMPLE, out], 2, None, None),
        ("--cube with --sample", ["--sample", "Pie", "--cube", "sales", out], 2, None, None),
        ("bad --size", ["--size", "0x", SAMPLE, out], 2, None, None),
        ("the report names a missing cube", [missing_cube, out], 6, "nosuchcube", None),
        ("--cube names a missing cube", ["--cube", "nosuchcube", SAMPLE, out], 6, "nosuchcube", None),
        ("no such report", [os.path.join(tmp, "none.zrx"), out], 6, "zrchart: %s: " % os.path.join(tmp, "none.zrx"),
         None),
        ("the output folder is a file", [SAMPLE, a_file], 6,
         "zrchart: %s: the folder cannot be made: a file is in its place\n" % a_file, None),
        ("the output folder is a dangling link", [SAMPLE, dangling], 6,
         "zrchart: %s: the folder cannot be made: a symbolic link to nothing is in its place\n" % dangling, None),
        # The reason as a conversion gives it, not the cube's name alone.
        ("a logon is needed", ["--cube", "guarded", SAMPLE, out], 7,
         "zrchart: %s: A user name and password are needed to open this cube. (guarded)\n" % SAMPLE, env),
    ]
    with ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda c: run(c[1], c[4]), cases))
    for (what, args, status, message, _), (rc, stdout, err) in zip(cases, results):
        check(what, rc == status, "exit %d, expected %d: %s" % (rc, status, err))
        check(what, stdout == "", "stdout %r" % stdout)
        if message is None:
            check(what, usage_error(err), "stderr %r" % err)
        else:
            check(what, message in err and len(err.strip().splitlines()) >= 1, "stderr %r" % err)
    check("failures", not os.path.exists(out) or os.listdir(out) == [], "written: %s" %
          (os.listdir(out) if os.path.exists(out) else None))

    check_not_written(tmp)

    # A report without chart frames prints nothing and says so: nothing drawn.
    reporter = os.path.join(DATA, "reports", "reporter.zrx")
    rc, stdout, err = run([reporter, os.path.join(tmp, "no-charts")])
    check("no chart frames", rc == 1 and stdout == "" and err == "zrchart: %s: the report has no charts to draw\n" %
          reporter, "exit %d: %r %r" % (rc, stdout, err))


with tempfile.TemporaryDirectory() as tmp:
    with ThreadPoolExecutor(max_workers=3) as pool:
        jobs = [pool.submit(part, tmp) for part in (check_sample, check_hidden, check_explorer, check_tiles, check_size)]
        for job in jobs:
            job.result()
    check_failures(tmp)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zrchart: the sample report's charts against the cube, the explorer tiles, every tile of a paged\n"
      "compound chart, --size, failures: ok")
