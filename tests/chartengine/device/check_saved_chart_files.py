#!/usr/bin/env python3
"""Chart files as the engine's hosts save them, walked by the independent
reader: a template with mixed riser kinds (no data sheet, record terms), a
chart with a data sheet and every annotation type (with and without terms),
chartexport's save and reload (data sheet, record terms), and the C host's
files (no record terms). The template laid over a table through chartexport
shows its own series colours; a file that is not a chart is refused.
Usage: check_saved_chart_files.py TEMPLATE_DUMP CHARTEXPORT CAPI TABLE.tsv"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chart_file_reader as reader  # noqa: E402

DUMP, CHARTEXPORT, CAPI, TABLE = sys.argv[1:5]
failures = []

# The template's first two series colours (chart_template_dump.cpp), 8 bits.
AREA, BARS = (0x2E, 0x8B, 0x57), (0xE0, 0x7A, 0x1F)


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def walked(path, flags, term):
    try:
        h, recs = reader.walk(path)
    except (OSError, reader.ChartFileError) as e:
        check(path, False, e)
        return []
    check(path, (h["flags"], h["term"]) == (flags, term), "header %s" % h)
    return recs


def run(*args):
    p = subprocess.run(list(args), capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def colours(gif):
    with Image.open(gif) as image:
        return {rgb for _, rgb in image.convert("RGB").getcolors(1 << 16)}


with tempfile.TemporaryDirectory() as tmp:
    template = os.path.join(tmp, "mixed.tgf")
    rc, _, err = run(DUMP, template)
    check("template", rc == 0, err)
    recs = walked(template, 223, 1)
    check("template has no data sheet", not reader.tags(recs, 7000, 7017))
    kinds = [r for r in reader.tags(recs, 6025) if r[2][2:4] == (3032).to_bytes(2, "little")]
    check("template keeps four series looks", len(kinds) == 4, len(kinds))

    saved = os.path.join(tmp, "saved.tgf")
    rc, out, err = run(CHARTEXPORT, "--save-chart", saved, TABLE, os.path.join(tmp, "plain"))
    check("save and reload", rc == 0 and "identical" in out and "DIFFERENT" not in out, out + err)
    rc, _, err = run(CHARTEXPORT, TABLE, os.path.join(tmp, "unsaved"))
    check("saving leaves the chart as drawn", rc == 0 and open(os.path.join(tmp, "plain.gif"), "rb").read() ==
          open(os.path.join(tmp, "unsaved.gif"), "rb").read(), err)
    recs = walked(saved, 255, 1)
    check("saved data sheet", [r[1] for r in reader.tags(recs, 7000, 7001)] == [7000, 7001], recs[:3])

    # The reader itself: damaged copies of the saved file are caught.
    whole = open(saved, "rb").read()
    first = 256 + 4   # the first record's head, after its term

    def rec(tag, body, term=True):
        return (b"MRET" if term else b"") + struct.pack("<hh", tag, len(body)) + body

    damaged = {
        "cut inside a record": whole[:first + 6],
        "cut inside a head": whole[:first + 2],
        "a term missing": whole[:256] + whole[260:],
        "no closing term": whole[:-4],
        "a byte after the closing term": whole + b"\0",
        "header number not decimal": whole[:10] + b"x\0\0\0" + whole[14:],
        "header tail": whole[:40] + b"!" + whole[41:],
        "negative count": whole[:first] + struct.pack("<hh", 1000, -2) + whole[first + 4:],
        "6033 without its list": whole[:-4] + rec(6033, struct.pack("<hhh", 0, 1014, 0)) + rec(1000, b"\0\0") + b"MRET",
        "cell before any page count": whole[:256] + rec(7003, struct.pack("<hhhhi", 1, 1, 1, 0, 5)) + whole[256:],
        "cell on page 0": whole[:-4] + rec(7003, struct.pack("<hhhhi", 0, 1, 1, 0, 5)) + b"MRET",
        "lying fixed size": whole[:-4] + rec(7012, b"\0\0") + b"MRET",
    }
    for name, data in damaged.items():
        path = os.path.join(tmp, "damaged.tgf")
        with open(path, "wb") as f:
            f.write(data)
        try:
            reader.walk(path)
            check("reader: " + name, False, "walked without complaint")
        except reader.ChartFileError:
            pass

    rc, out, err = run(CHARTEXPORT, "--template", template, "--save-chart", os.path.join(tmp, "laid.tgf"), TABLE,
                       os.path.join(tmp, "mixed"))
    check("template laid over the table", rc == 0 and "identical" in out, out + err)
    walked(os.path.join(tmp, "laid.tgf"), 255, 1)
    if rc == 0:
        plain, mixed = colours(os.path.join(tmp, "plain.gif")), colours(os.path.join(tmp, "mixed.gif"))
        check("the template's area and bar colours are drawn", AREA in mixed and BARS in mixed, sorted(mixed))
        check("the plain chart has the look's own colours", AREA not in plain and BARS not in plain, sorted(plain))

    # Not a chart file, and a file that does not exist: nothing written.
    for name, path in (("table", TABLE), ("missing", os.path.join(tmp, "none.tgf"))):
        out = os.path.join(tmp, "refused_" + name)
        rc, _, err = run(CHARTEXPORT, "--template", path, TABLE, out)
        check("template " + name, rc == 1 and "not a chart file" in err, "exit %d: %s" % (rc, err))
        check("template " + name + " writes nothing", not os.path.exists(out + ".gif"))
    nowhere = os.path.join(tmp, "no", "dir.tgf")
    rc, _, err = run(CHARTEXPORT, "--save-chart", nowhere, TABLE, os.path.join(tmp, "x"))
    check("save into a missing folder", rc == 1 and err == "chartexport: %s: not written: no such folder\n" % nowhere,
          "exit %d: %s" % (rc, err))

    rc, _, err = run(DUMP, "--rich", tmp)
    check("rich files", rc == 0, err)
    for name, flags, term, sheet in (("rich.tgf", 255, 0, True), ("rich_terms.tgf", 255, 1, True),
                                     ("rich_template.tgf", 223, 1, False)):
        recs = walked(os.path.join(tmp, name), flags, term)
        check(name + " annotations", len(reader.tags(recs, 6031)) == 19, len(reader.tags(recs, 6031)))
        check(name + " data sheet", bool(reader.tags(recs, 7002, 7006)) == sheet)

    capi = os.path.join(tmp, "capi")
    os.mkdir(capi)
    rc, out, err = run(CAPI, capi)
    check("C host", rc == 0, out + err)
    for name in ("capi.tgf", "capi_again.tgf", "capi_clone.tgf"):
        walked(os.path.join(capi, name), 255, 0)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
