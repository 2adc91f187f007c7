#!/usr/bin/env python3
"""The layout sample (explorer mode) through zrconvert to reporter mode, back
to explorer mode and to reporter mode once more, compared with lxml. Every
result passes xmllint. What a result may differ in from the sample, and only
that:
- legend frames made by linking: a chart class without a legend gets one,
  after the stored frames;
- frame values the writers leave out when they are the defaults (frame
  flags, the compound flag, rectangles of a tiled page, the display
  pattern's colours), compared as the readers take them;
- the entries of an extent list come in the map's order: buckets by key
  (32-bit key shifted right by 4, 17 buckets), the newest entry of a bucket
  first, so entries sharing a bucket are reordered;
- in layout mode 1 the page rectangle is written beside ChartLayout;
- the title's text is written as rich-text markup: its words are compared.
Every chart element keeps its own content (all but the frame's attributes,
rectangles and display pattern) byte for byte, the PageLayout values
survive, the compound chart is written back as compound in explorer mode.
Usage: layout_round_trip_test.py ZRCONVERT DATA_DIR"""
import os
import sys
import tempfile

from lxml import etree

from conversion_checks import check, finish, local, run_zrconvert, stripped

ZRCONVERT, DATA = sys.argv[1], sys.argv[2]

CHARTS = ["Pie", "3DBar", "SimpleBar", "Clustered", "Stacked", "SimpleLine", "MultiLine", "Correlation", "Scatter"]
FRAMES = set(CHARTS) | {"Crosstab", "LegendFrame"}
FRAME_FLAGS = ["FrameSelected", "FrameVisible", "FrameDrawborder", "FrameDrawBackground"]
# What the view and the frame read of a chart element; the rest is the chart's.
FRAME_ATTRIBUTES = set(FRAME_FLAGS) | {"FrameCompoundChart", "SingleRowSummariesOnly"}
FRAME_CHILDREN = {"Rect", "DisplayPattern"}


def flag(element, name, default):
    value = element.get(name)
    return default if value is None else value.lower() in ("true", "1")


def number(element, name, default=0):
    value = element.get(name)
    return default if value is None else int(value)


def children(element, name):
    return [c for c in element if isinstance(c.tag, str) and local(c.tag) == name]


def child(element, name):
    found = children(element, name)
    return found[0] if found else None


def rects(element):
    out = [tuple(number(r, side) for side in "TBLR") for r in children(element, "Rect")[:3]]
    return out + [(0, 0, 0, 0)] * (3 - len(out))


def display_pattern(element):
    """A pattern as the frame reader takes it; None without one."""
    p = child(element, "DisplayPattern")
    if p is None:
        return None
    color = child(p, "Color")
    colors = (0xFFFFFF, 0) if color is None else (number(color, "background", 0xFFFFFF),
                                                     number(color, "foreground", 0))
    return number(p, "PatternIndex"), colors, number(p, "UseDefaultSetting", 1)


def kept_content(element, raw):
    """A chart's own part: its attributes in order and its children's bytes."""
    attributes = [(k, v) for k, v in element.attrib.items() if k not in FRAME_ATTRIBUTES]
    kept = [c for c in element if not (isinstance(c.tag, str) and local(c.tag) in FRAME_CHILDREN)]
    return attributes, [etree.tostring(c if raw else stripped(c), with_tail=False) for c in kept]


def frame(element, compound_default, raw):
    name = local(element.tag)
    values = {f: flag(element, f, True) for f in FRAME_FLAGS}
    values["rects"] = rects(element)
    if name == "LegendFrame":
        values["legend"] = (flag(element, "RowLegend", False), flag(element, "MultiLineLegend", False),
                            [(number(s, "Cx"), number(s, "Cy")) for s in children(element, "Size")[:2]])
        return name, values
    values["pattern"] = display_pattern(element)
    if name == "Crosstab":
        values["own"] = sorted((k, v) for k, v in element.attrib.items() if k not in FRAME_ATTRIBUTES)
        return name, values
    values["compound"] = flag(element, "FrameCompoundChart", compound_default)
    values["single row summaries"] = flag(element, "SingleRowSummariesOnly", False)
    values["chart"] = kept_content(element, raw)
    return name, values


def title_text(element):
    """The words of a title: its text is rich-text markup once written."""
    text = "".join(element.itertext())
    try:
        text = "".join(etree.fromstring("<t>%s</t>" % text).itertext())
    except etree.XMLSyntaxError:
        pass
    return " ".join(text.split())


def bucket(key):
    return ((key & 0xFFFFFFFF) >> 4) % 17


def extent_lists(layout):
    """Each list's (dimension, square) -> its (key, value) entries in order."""
    out = {}
    for e in children(layout, "CompoundExtentList"):
        row = e.get("ExtentDim") == "row"
        out[("row", False) if row else ("col", flag(e, "square", False))] = [
            (number(i, "Key"), number(i, "Value")) for i in children(e, "Info")]
    return out


def in_map_order(entries):
    """The entries as the map lists them once read in this order."""
    latest = {}
    for key, value in entries:
        latest.setdefault(key, []).append(value)
    first_seen = list(dict.fromkeys(k for k, _ in entries))
    return [(k, latest[k][-1]) for k in sorted(reversed(first_seen), key=bucket)]


def layout_of(path, raw):
    """What a report's layout comes to, as the readers take it."""
    root = etree.parse(path).getroot()
    report = next(e for e in root.iter() if isinstance(e.tag, str) and local(e.tag) == "VorquayReport")
    layout = child(report, "ChartLayout")
    explorer = any(e.get("RefId") for e in root.iter() if isinstance(e.tag, str) and local(e.tag) == "NestGroup")
    page = child(layout, "PageLayout")
    title = [t for t in children(report, "TextFrame") if t.get("Type") == "title"]
    return {
        "explorer": explorer,
        "tile style": number(layout, "TileStyle", 3),
        "auto fit": number(layout, "AutoFitMode", 1),
        "colours as patterns": flag(layout, "ColorsAsPatterns", False),
        "colours": {number(c, "Idx"): number(c, "Value") for c in children(layout, "CustomColor")},
        "pattern ids": {number(c, "Idx"): number(c, "Value") for c in children(layout, "PatternIDs")},
        "extent lists": extent_lists(layout),
        "frames": [frame(e, False, raw) for e in layout if isinstance(e.tag, str) and local(e.tag) in FRAMES],
        "display pattern": display_pattern(layout),
        "page layout": {local(e.tag): dict(e.attrib) for e in page} if page is not None else None,
        "title": title_text(title[0]) if title else None,
        "deployment": [(local(e.tag), dict(e.attrib)) for e in child(report, "Deployment").iter()],
        "page rect": [tuple(number(r, s) for s in "TBLR") for r in children(report, "Rect")],
    }


def compare(what, sample, result, links_made):
    for key in ["tile style", "auto fit", "colours as patterns", "colours", "pattern ids", "display pattern",
                "page layout", "title", "deployment"]:
        check("%s %s" % (what, key), sample[key] == result[key], "%r != %r" % (sample[key], result[key]))
    expected_lists = {k: in_map_order(v) for k, v in sample["extent lists"].items()}
    check(what + " extent lists", result["extent lists"] == expected_lists,
          "%r != %r" % (result["extent lists"], expected_lists))
    stored, written = sample["frames"], result["frames"]
    check(what + " stored frames written in order", [n for n, _ in written[:len(stored)]] == [n for n, _ in stored],
          [n for n, _ in written])
    for (name, a), (_, b) in zip(stored, written):
        for key in a:
            check("%s %s %s" % (what, name, key), a[key] == b.get(key), "%r != %r" % (a[key], b.get(key)))
    made = [v["legend"][:2] for n, v in written[len(stored):] if n == "LegendFrame"]
    check(what + " legends made by linking", made == links_made and len(written) == len(stored) + len(made),
          "%r, %d frames after %d stored" % (made, len(written), len(stored)))
    check(what + " page rectangle beside ChartLayout", len(result["page rect"]) == 1, result["page rect"])


with tempfile.TemporaryDirectory() as work:
    files = [os.path.join(DATA, "reports", "layout.zrx")]
    for i in range(1, 4):
        files.append(os.path.join(work, "layout%d.zrx" % i))
        if not run_zrconvert("layout %d" % i, [ZRCONVERT, files[-2], files[-1]], files[-1]):
            finish("")
    sample, *results = [layout_of(f, False) for f in files]
    check("sample in explorer mode", sample["explorer"])
    for i, result in enumerate(results, 1):
        check("result %d mode" % i, result["explorer"] == (i % 2 == 0))
    # Each result against the report it was converted from. The multiple-line
    # chart has no legend of its class in the sample: the first conversion
    # makes one, which the later ones read.
    compare("first conversion", sample, results[0], [(True, True)])
    for i in (1, 2):
        compare("conversion %d" % (i + 1), results[i - 1], results[i], [])
    # The compound chart is compound again once back in explorer mode.
    stacked = [v for n, v in results[1]["frames"] if n == "Stacked"]
    check("compound chart in explorer mode", stacked and stacked[0]["compound"], stacked)
    # Between results the converter's own bytes: each chart's part the same.
    raw = [layout_of(f, True) for f in files[1:]]
    charts = [[(n, v["chart"]) for n, v in r["frames"] if n in CHARTS] for r in raw]
    check("charts' own bytes", charts[0] == charts[1] == charts[2], charts)
finish("the layout sample converted three times keeps its layout")
