#!/usr/bin/env python3
"""chartexport as a user runs it: options, a missing value, riser layouts,
value labels, series lines, scatter lines and user lines; the default look
(a colour per series, value labels drawn with --labels), UTF-8 labels drawn
in the engine's code page, the chart types the engine does not draw, and
candles from each series' open, high, low and close lines;
every image written is decoded with PIL (the labels' places are checked by
the engine's own tests through detection nodes).
Usage: chartexport_cli_test.py CHARTEXPORT FIXTURE_DIR"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

CHARTEXPORT, FIXTURES = sys.argv[1], sys.argv[2]
TABLE = os.path.join(FIXTURES, "missing.tsv")
POINTS = os.path.join(FIXTURES, "points.tsv")
MAGENTA, ORANGE = (255, 0, 255), (255, 128, 0)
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
    plain = export(tmp, "bars", "--type", "HBars", "--layout", "plain")
    side = export(tmp, "side", "--type", "HBars", "--layout", "side", "--labels")
    if area and stacked:
        check("stacking moves the areas", differ(area, stacked) > 1000, differ(area, stacked))
    if plain and side:
        check("side by side moves the bars", differ(plain, side) > 1000, differ(plain, side))
    check("a missing value still draws", lines is not None)

    # User lines: each its own colour across the plot; a fifth is refused,
    # as is a value that is no number.
    bars = export(tmp, "plainbars", "--type", "Bars")
    user = export(tmp, "userbars", "--type", "Bars", "--series-lines", "--user-line", "100", "--user-line", "60")
    if bars and user:
        for colour in (MAGENTA, ORANGE):
            rows = {}
            for i, p in enumerate(user):
                if p == colour:
                    rows[i // 640] = rows.get(i // 640, 0) + 1
            check("user line %s" % (colour,), rows and max(rows.values()) > 200, rows)
        check("series lines and user lines change the bars", differ(bars, user) > 400, differ(bars, user))
    rc, _, err = run("--user-line", "ten", TABLE, os.path.join(tmp, "bad"))
    check("bad user line", rc == 2 and "bad --user-line value: ten" in err, err)
    rc, _, err = run(*["--user-line", "1"] * 5, TABLE, os.path.join(tmp, "five"))
    check("five user lines", rc == 2 and "at most four" in err, err)

    # A scatter series' own line (line and markers, as a new graph has it)
    # joins its points directly and solid: the connected line lies on it
    # pixel for pixel. Steps draw beside it.
    markers = export(tmp, "scatter", "--type", "Scatter", table=POINTS)
    joined = export(tmp, "joined", "--type", "Scatter", "--connected", table=POINTS)
    steps = export(tmp, "steps", "--type", "Scatter", "--connected", "--steps", table=POINTS)
    if markers and joined and steps:
        check("connected lines lie on the series' solid line", differ(markers, joined) == 0, differ(markers, joined))
        check("step lines add to them", differ(joined, steps) > 100, differ(joined, steps))
    check("bubbles draw", export(tmp, "bubble", "--type", "Bubble", table=POINTS) is not None)
    # 3D charts in view presets: cube and risers drawn; the scatter chart,
    # which has no risers, says so.
    for bad in ("0", "17", "x"):
        rc, _, err = run("--type", "3D.Bars", "--view", bad, TABLE, os.path.join(tmp, "v"))
        check("bad view " + bad, rc == 2 and "bad --view" in err, err)
    rc, _, err = run("--type", "Bars", "--view", "2", TABLE, os.path.join(tmp, "v"))
    check("view of a 2D chart", rc == 2 and "needs a 3D chart type" in err, err)
    rc, _, err = run("--type", "Bars", "--auto-fit", TABLE, os.path.join(tmp, "v"))
    check("auto-fit of a 2D chart", rc == 2 and "needs a 3D chart type" in err, err)
    rc, _, err = run("--type", "3D.Bars", "--view", "4", TABLE, os.path.join(tmp, "v"))
    check("3D chart drawn whole", rc == 0 and "drawn in part" not in err, err)
    rc, _, err = run("--type", "3D.Scatter", TABLE, os.path.join(tmp, "v"))
    check("3D scatter drawn without risers", rc == 0 and "status 792" in err, err)
    first = export(tmp, "view1", "--type", "3D.Bars", "--view", "1")
    fourth = export(tmp, "view4", "--type", "3D.Bars", "--view", "4")
    fitted = export(tmp, "fitted", "--type", "3D.Bars", "--view", "1", "--auto-fit")
    if first and fourth and fitted:
        check("the cube shows", len(set(first)) >= 4, set(first))
        check("views differ", differ(first, fourth) > 1000, differ(first, fourth))
        white = (255, 255, 255)
        drawn = lambda pixels: sum(1 for p in pixels if p != white)
        check("auto-fit fills more of the image", drawn(fitted) > drawn(first), (drawn(fitted), drawn(first)))
    # Nested categories: quarters in one row, each year once in the row
    # below, centred under its three quarters.
    rc, _, err = run("--nested", TABLE, os.path.join(tmp, "flat"))
    check("--nested needs OUTER INNER labels", rc == 1 and "is not 'OUTER INNER'" in err, err)
    check("a refused --nested writes nothing", not os.path.exists(os.path.join(tmp, "flat.gif")))
    nested = export(tmp, "nested", "--type", "Bars", "--nested", "--plain", table=os.path.join(FIXTURES, "nested.tsv"))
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

    # The default look: each series in its own colour, the value axis and
    # its labels in black; --labels adds the values above the risers.
    BLUE, ORANGE_SERIES = (31, 119, 180), (255, 127, 14)
    plain_look = export(tmp, "look", "--type", "Bars")
    labelled = export(tmp, "look_labels", "--type", "Bars", "--labels")
    if plain_look and labelled:
        counts = {c: plain_look.count(c) for c in (BLUE, ORANGE_SERIES)}
        check("a colour per series", all(n > 500 for n in counts.values()), counts)
        black = lambda pixels: [(i % 640, i // 640) for i, p in enumerate(pixels) if p == (0, 0, 0)]
        bars = [i % 640 for i, p in enumerate(plain_look) if p in (BLUE, ORANGE_SERIES)]
        axis = [x for x, _ in black(plain_look) if x < min(bars)]
        check("value-axis labels left of the bars", len(axis) > 100, len(axis))
        added = len(black(labelled)) - len(black(plain_look))
        check("--labels draws the values", added > 300, added)
        check("--labels draws over the plot", sum(1 for x, _ in black(labelled) if x > min(bars)) >
              sum(1 for x, _ in black(plain_look) if x > min(bars)) + 300)

    # UTF-8 labels reach the image as the engine's code page: "Übersicht"
    # measures as "Ubersicht" does, not as its mis-decoded bytes "Ãœbersicht".
    def label_extent(name, label):
        table = os.path.join(tmp, name + ".tsv")
        with open(table, "w", encoding="utf-8") as f:
            f.write("\t%s\nSales\t10\n" % label)
        pixels = export(tmp, name, "--type", "Bars", table=table)
        if not pixels:
            return None
        bar = [(i % 640, i // 640) for i, p in enumerate(pixels) if p == BLUE]
        left, right, bottom = min(x for x, _ in bar), max(x for x, _ in bar), max(y for _, y in bar)
        text = [(i % 640, i // 640) for i, p in enumerate(pixels)
                if p == (0, 0, 0) and i // 640 > bottom + 1 and left <= i % 640 <= right]
        return (max(x for x, _ in text) - min(x for x, _ in text) + 1, len(text)) if text else None
    umlaut, plain_u, misread = (label_extent(n, t) for n, t in
                                (("umlaut", "\u00dcbersicht"), ("plain_u", "Ubersicht"),
                                 ("misread", "\u00c3\u0153bersicht")))
    if umlaut and plain_u and misread:
        check("Ü measures as U", abs(umlaut[0] - plain_u[0]) <= 1, (umlaut, plain_u))
        check("Ü has its dots", umlaut[1] > plain_u[1], (umlaut, plain_u))
        check("not the mis-decoded bytes", misread[0] > umlaut[0] + 3, (misread, umlaut))
    else:
        check("label extents", False, (umlaut, plain_u, misread))
    # Text that is not UTF-8 is refused as such, with its line and the
    # first byte that is not; a character code page 1252 lacks is named.
    NOT_UTF8 = "not UTF-8 text (byte "
    for name, data, line, message in (
            ("cjk", "\t\u65e5\u672c\nSales\t1\n".encode("utf-8"), 1, "U+65E5 cannot be drawn"),
            ("latin1", b"\t\xdcbersicht\nSales\t1\n", 1, NOT_UTF8 + "0xDC at byte 2)"),
            ("overlong", b"\tQ1\nS\xc1\x81\t1\n", 2, NOT_UTF8 + "0xC1 at byte 2)"),
            ("overlong3", b"\tQ1\nS\t1\nT\xe0\x81\x81\t2\n", 3, NOT_UTF8 + "0xE0 at byte 2)"),
            ("overlong4", b"\tQ1\nS\xf0\x80\x81\x81\t1\n", 2, NOT_UTF8 + "0xF0 at byte 2)"),
            ("nul", b"\tQ1\nS\x00x\t1\n", 2, NOT_UTF8 + "0x00 at byte 2)"),
            ("nul_at_end", b"\tQ1\nS\t1\x00", 2, NOT_UTF8 + "0x00 at byte 4)"),
            ("surrogate", b"\tQ1\nS\xed\xa0\x80\t1\n", 2, NOT_UTF8 + "0xED at byte 2)"),
            ("past_unicode", b"\tQ1\nS\xf4\x90\x80\x80\t1\n", 2, NOT_UTF8 + "0xF4 at byte 2)"),
            ("cut", b"\tQ1\nS\xc3\t1\n", 2, NOT_UTF8 + "0xC3 at byte 2)"),
            ("cut_at_end", b"\tQ1\nS\t1\xe2\x82", 2, NOT_UTF8 + "0xE2 at byte 4)"),
            ("continuation", b"\tQ1\n\x80S\t1\n", 2, NOT_UTF8 + "0x80 at byte 1)"),
            ("mark_later", "\tQ1\n\ufeffS\t1\n".encode("utf-8"), 2, "U+FEFF cannot be drawn")):
        table = os.path.join(tmp, name + ".tsv")
        with open(table, "wb") as f:
            f.write(data)
        rc, _, err = run(table, os.path.join(tmp, name))
        check("refused " + name, rc == 1 and err.startswith("chartexport: %s:%d: " % (table, line)) and
              message in err and err.count("\n") == 1, "exit %d: %r" % (rc, err))
        check("refused %s writes nothing" % name, not os.path.exists(os.path.join(tmp, name + ".gif")))
    # A byte-order mark ahead of the table is no part of its first label.
    with open(TABLE, "rb") as f:
        plain_table = f.read()
    marked = os.path.join(tmp, "marked.tsv")
    with open(marked, "wb") as f:
        f.write(b"\xef\xbb\xbf" + plain_table)
    unmarked, with_mark = export(tmp, "unmarked", "--type", "Bars"), export(tmp, "marked", "--type", "Bars", table=marked)
    check("a byte-order mark is skipped", with_mark is not None and with_mark == unmarked)
    rc, _, err = run("--title", "\u65e5", TABLE, os.path.join(tmp, "title"))
    check("refused title", rc == 2 and "--title" in err and "U+65E5" in err, "exit %d: %r" % (rc, err))

    # Values: a NaN or an infinity is refused with its line and column (a
    # candle or bar would be drawn as missing); a number too small for a
    # normal double is still a number, as it is for --user-line.
    for name, cell, message in (
            ("nan", "nan", "not a finite number"), ("minus_nan", "-NAN", "not a finite number"),
            ("inf", "inf", "not a finite number"), ("infinity", "-Infinity", "not a finite number"),
            ("too_large", "1e999", "a number too large"), ("word", "ten", "not a number"),
            ("subnormal", "4e-320", None), ("least", "-4.9e-324", None)):
        table = os.path.join(tmp, name + ".tsv")
        with open(table, "w") as f:
            f.write("\tQ1\tQ2\nA\t1\t2\nB\t3\t%s\n" % cell)
        rc, _, err = run(table, os.path.join(tmp, name))
        if message is None:
            check("value " + cell, rc == 0 and err == "", "exit %d: %r" % (rc, err))
        else:
            check("value " + cell, rc == 1 and err == "chartexport: %s:3: column 3: %s: '%s'\n" % (table, message, cell),
                  "exit %d: %r" % (rc, err))
            check("value %s writes nothing" % cell, not os.path.exists(os.path.join(tmp, name + ".gif")))
        rc, _, err = run("--user-line", cell, TABLE, os.path.join(tmp, name + "-line"))
        check("--user-line " + cell, rc == (0 if message is None else 2), "exit %d: %r" % (rc, err))

    # The types the engine answers "not drawn": the status, exit 1, no image.
    for kind in ("BoxPlot", "Histogram", "Table", "PieBar", "HBubble", "VStemLeaf"):
        rc, _, err = run("--type", kind, TABLE, os.path.join(tmp, kind))
        check(kind + " not drawn", rc == 1 and "did not draw the %s chart: status" % kind in err,
              "exit %d: %r" % (rc, err))
        check(kind + " writes nothing", not os.path.exists(os.path.join(tmp, kind + ".gif")))

    # Candles: each series' four lines give its open, high, low and close.
    # A falling candle (open 30, close 20) is filled, a rising one (open
    # 20, close 30) hollow; both bodies span 20..30 and their wicks 10..40.
    # The same from a template chart file that brings the type.
    def candles(pixels):
        """Per candle, left to right: (wick top, wick bottom, body top,
        body bottom, filled)."""
        xs = sorted({i % 640 for i, p in enumerate(pixels) if p == BLUE})
        runs = []
        for x in xs:
            if runs and x <= runs[-1][-1] + 1:
                runs[-1].append(x)
            else:
                runs.append([x])
        found = []
        for run in runs:
            rows = [y for y in range(480) for x in run if pixels[y * 640 + x] == BLUE]
            body = [y for y in set(rows) if rows.count(y) >= 2]
            if not body:
                return None
            middle = (min(body) + max(body)) // 2
            found.append((min(rows), max(rows), min(body), max(body),
                          pixels[middle * 640 + (run[0] + run[-1]) // 2] == BLUE))
        return found

    prices = os.path.join(tmp, "prices.tsv")
    with open(prices, "w") as f:
        f.write("\tP1\tP2\nACME\t30\t20\n\t40\t40\n\t10\t10\n\t20\t30\n")
    saved = os.path.join(tmp, "candles.tgf")
    drawn = export(tmp, "candles", "--type", "VJapaneseStock", "--save-chart", saved, table=prices)
    laid = export(tmp, "laid", "--template", saved, table=prices) if drawn else None
    for name, pixels in (("--type", drawn), ("--template", laid)):
        got = candles(pixels) if pixels else None
        check("candles from " + name, got and len(got) == 2, got)
        if not got or len(got) != 2:
            continue
        (top, bottom, body_top, body_bottom, filled), rising = got
        check("a falling candle is filled, a rising one hollow (" + name + ")", filled and not rising[4], got)
        check("both span the same prices (" + name + ")", abs(rising[0] - top) <= 1 and abs(rising[2] - body_top) <= 1
              and abs(rising[3] - body_bottom) <= 1, got)
        check("the body is a third of the wick (" + name + ")",
              abs((body_bottom - body_top) / (bottom - top) - 1 / 3) < 0.05, got)
        check("the body's middle is the wick's (" + name + ")",
              abs((body_top + body_bottom) / 2 - (top + bottom) / 2) <= 3, got)
    # A table that does not give whole series of candles is refused, the
    # type given or brought by a template.
    for how in (("--type", "VJapaneseStock"), ("--template", saved)):
        out = os.path.join(tmp, "torn")
        rc, _, err = run(*how, TABLE, out)
        check("torn candles " + how[0], rc == 1 and "price lines: a VJapaneseStock table gives each series four" in err,
              "exit %d: %r" % (rc, err))
        check("torn candles write nothing " + how[0], not os.path.exists(out + ".gif"))
for f in failures:
    print(f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
