#!/usr/bin/env python3
"""Hostile chart elements (tests/data/reportcharts/hostile-charts.zrx.in:
out-of-range types, huge, negative and malformed numbers, very long texts,
thousands of repeated children, 3-D structures with missing, extra and
foreign children) through zrconvert three times. Every conversion ends with
status 0 and a file xmllint takes; the valid settings of each element come
back; numbers written with "%lu" stay 32-bit values as the C library's
strtoul, narrowed, reads them; the third result's charts equal the
second's. The long texts and the repeated children are made here.
Usage: hostile_charts_test.py ZRCONVERT SOURCE_DIR"""
import ctypes
import os
import re
import sys
import tempfile

from lxml import etree

from conversion_checks import chart_parts, check, finish, local, parse_report, run_zrconvert

ZRCONVERT, SOURCE = sys.argv[1], sys.argv[2]
LONG_TEXT = "".join(chr(ord("a") + i % 26) for i in range(100000))
MANY = 5000
ROWS = ["1036", "1037", "1038"]

libc = ctypes.CDLL(None)
libc.strtoul.restype = ctypes.c_ulong
libc.strtoul.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int]


def as_uint32(text):
    return libc.strtoul(text.encode(), None, 10) & 0xFFFFFFFF


def fixture():
    with open(os.path.join(SOURCE, "tests", "data", "reportcharts", "hostile-charts.zrx.in")) as f:
        text = f.read()
    with open(os.path.join(SOURCE, "Datagrid", "ReportElements.h")) as f:
        layout = re.search(r'kReportLayoutElement\[\] = "([A-Za-z]+)"', f.read()).group(1)
    many = {
        "AXISINFO": "".join('<AxisInfo Title="t%d" Type="%d"/>' % (i, i % 5) for i in range(MANY)),
        "GRID": "".join('<Grid GridLines="%d" Type="GridX"/>' % (i % 50) for i in range(MANY)),
        "STATLINEINFO": "".join('<StatLineInfo Show="true" Value="%d" Type="%d"/>' % (i, i % 8) for i in range(MANY)),
        "ITEM": "".join('<Item RefId="%s" Value="%d"/>' % (ROWS[i % 3], i) for i in range(MANY)),
    }
    text = text.replace("@REPORT_LAYOUT@", layout).replace("@LONG_TEXT@", LONG_TEXT)
    for name, children in many.items():
        text = text.replace("<!--@MANY_%s@-->" % name, children)
    return text


def charts(path):
    root = parse_report(path)
    layout = next(e for e in root.iter() if isinstance(e.tag, str) and local(e.tag) == "ChartLayout")
    return [e for e in layout if isinstance(e.tag, str) and local(e.tag) != "LegendFrame" and local(e.tag) != "Crosstab"]


def kids(element, name):
    if element is None:
        return []
    return [c for c in element if isinstance(c.tag, str) and local(c.tag).lstrip("_") == name]


def kid(element, name):
    found = kids(element, name)
    return found[0] if found else None


def by_type(element, name, group=None):
    """The repeated children of a name (under the group element when given),
    by their Type."""
    parent = kid(element, group) if group else element
    return {} if parent is None else {c.get("Type"): c for c in kids(parent, name)}


def attribute(element, path, name):
    for step in path:
        element = kid(element, step) if element is not None else None
    return None if element is None else element.get(name)


def canonical(elements):
    return [etree.tostring(e, with_tail=False) for e in elements]


with tempfile.TemporaryDirectory() as work:
    source = os.path.join(work, "hostile-charts.zrx")
    with open(source, "w") as f:
        f.write(fixture())
    files = [source]
    for step in ("explorer1", "reporter1", "explorer2"):
        os.mkdir(os.path.join(work, step))
        files.append(os.path.join(work, step, "hostile-charts.zrx"))
        if not run_zrconvert(step, [ZRCONVERT, files[-2], files[-1]], files[-1]):
            finish("")
    first = charts(files[1])
    names = [local(e.tag).lstrip("_") for e in first]
    check("every chart written", names == ["Clustered", "SimpleBar", "Scatter", "MultiLine"] + ["3DBar"] * 4, names)
    if len(first) != 8:
        finish("")
    types, numbers, texts, repeated, member_map, missing, extra, foreign = first

    # Types outside the tables are skipped and the walk goes on; a child
    # without one ends it.
    lines = by_type(types, "StatLineInfo")
    check("statistic lines of valid types only", sorted(lines) == ["2", "7"], sorted(lines))
    check("statistic line 2 kept", "2" in lines and lines["2"].get("Show") == "true" and lines["2"].get("Style") == "3")
    check("statistic line 7 kept", "7" in lines and lines["7"].get("Color") == "255")
    titles = by_type(types, "AxisInfo", "TitleInfo")
    check("title records of valid types only", sorted(titles) == ["0", "2"], sorted(titles))
    check("title record 2 kept", "2" in titles and titles["2"].get("Title") == "kept")
    check("a type that is no number reads as 0",
          "0" in titles and titles["0"].get("Title") == "read as atoi reads it")
    check("title settings kept", attribute(types, ["TitleInfo"], "TruncLength") == "12")
    check("grid walk ended by an unknown grid", kids(kid(types, "PrimaryAxis"), "Grid") == [],
          canonical(kids(kid(types, "PrimaryAxis"), "Grid")))
    check("axis setting kept", attribute(types, ["PrimaryAxis"], "ShowPrimeAxis") == "1")
    check("class setting kept", types.get("ShowSummaryRow") == "false")

    # Numbers: what the C library reads; "%lu" values 32 bits wide.
    check("boolean kept beside bad numbers", numbers.get("ShowTies") == "false")
    check("scroll flag kept", attribute(numbers, ["ScrollInfo"], "KeepSummaryVisible") == "false")
    for name in ("MaxVisible", "MaxPrinted"):
        want = as_uint32({"MaxVisible": "99999999999999999999", "MaxPrinted": "-1"}[name])
        check("%s narrowed to 32 bits" % name, attribute(numbers, ["ScrollInfo"], name) == str(want),
              attribute(numbers, ["ScrollInfo"], name))
    check("a position that narrows to 0 is the default", attribute(numbers, ["ScrollInfo"], "Position") is None)
    line = by_type(numbers, "StatLineInfo").get("5")
    check("statistic line with bad numbers kept", line is not None and line.get("Show") == "true")
    if line is not None:
        check("its style narrowed to 32 bits", line.get("Style") == str(as_uint32("18446744073709551617")),
              line.get("Style"))

    # Long texts come back whole.
    check("long picture name", texts.get("PictName") == LONG_TEXT, len(texts.get("PictName") or ""))
    check("long title", attribute(texts, ["TitleInfo", "AxisInfo"], "Title") == LONG_TEXT)
    check("long caption", attribute(texts, ["StatLineInfo"], "Caption") == LONG_TEXT)
    check("marker size beside long texts", texts.get("MarkerSize") == "6")

    # Thousands of children: each table entry holds the last one of its type.
    lines = by_type(repeated, "StatLineInfo")
    check("at most eight statistic lines", sorted(lines) == [str(t) for t in range(8)], sorted(lines))
    for t, e in lines.items():
        last = max(i for i in range(MANY) if i % 8 == int(t))
        check("statistic line %s holds the last one" % t, e.get("Value") == str(last), e.get("Value"))
    titles = by_type(repeated, "AxisInfo", "TitleInfo")
    check("five title records", sorted(titles) == [str(t) for t in range(5)], sorted(titles))
    for t, e in titles.items():
        last = max(i for i in range(MANY) if i % 5 == int(t))
        check("title record %s holds the last one" % t, e.get("Title") == "t%d" % last, e.get("Title"))
    grids = kids(kid(repeated, "PrimaryAxis"), "Grid")
    last_lines = (MANY - 1) % 50
    check("one grid holding the last one", len(grids) == 1 and grids[0].get("GridLines") == str(last_lines),
          canonical(grids))
    check("marker flag beside thousands", repeated.get("ShowMarker") == "false")
    items = kids(kid(member_map, "TransMap"), "Item")
    check("member map items name the rows", items and all(i.get("RefId") in ROWS for i in items),
          canonical(items[:5]))
    check("riser kept beside thousands of items", attribute(member_map, ["RiserInfo"], "RiserX") == "70")
    check("view kept", member_map.get("ViewAngle") == "3")

    # 3-D structures.
    check("pan kept without matrix and points", attribute(missing, ["3DStructure"], "XPan") == "5")
    check("riser kept beside a short structure", attribute(missing, ["RiserInfo"], "RiserY") == "65")
    structure = kid(extra, "3DStructure")
    rows = kids(kid(structure, "TransformMatrix"), "TransformMatrixElement")
    check("four matrix rows of six", [tuple(float(r.get(c)) for c in "XYZ") for r in rows] ==
          [(a, a + 1, a + 2) for a in (1, 4, 7, 10)], canonical(rows))
    points = kids(structure, "3DPoint")
    check("three points of five", [(p.get("X"), p.get("Y"), p.get("Z")) for p in points] ==
          [(str(a), str(a + 1), str(a + 2)) for a in (1, 4, 7)], canonical(points))
    check("pans kept", structure is not None and (structure.get("XPan"), structure.get("YPan")) == ("-3", "9"))
    structure = kid(foreign, "3DStructure")
    points = kids(structure, "3DPoint")
    check("points read by position whatever their names",
          [(p.get("X"), p.get("Y"), p.get("Z")) for p in points][:2] == [("21", "22", "23"), ("24", "25", "26")],
          canonical(points))
    check("pan kept beside foreign children", structure is not None and structure.get("YPan") == "-7")
    check("riser shape kept beside foreign children", attribute(foreign, ["RiserInfo"], "RiserShape") == "1")

    # Lossy readings settle after one pass.
    check("third conversion's charts as the second's", chart_parts(files[3]) == chart_parts(files[2]))
finish("hostile chart elements convert and keep their valid settings")
