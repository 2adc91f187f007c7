"""What the scripted conversion tests share: the sample cube opened read-only
with Python's sqlite3, the failure list, namespace-free element look-up and
one zrconvert run checked with xmllint."""
import os
import re
import sqlite3
import subprocess
import sys


def open_cube(data):
    return sqlite3.connect("file:%s?mode=ro" % os.path.join(data, "cubes", "sales.mdc"), uri=True)


failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def layout_element(header):
    """The layout element's name, as the header defining the report's
    elements gives it; fixtures name it by the token @REPORT_LAYOUT@."""
    with open(header, encoding="utf-8") as f:
        return re.search(r'kReportLayoutElement\[\] = "([A-Za-z]+)"', f.read()).group(1)


def local(tag):
    return tag.rsplit("}", 1)[-1]


def elements(root, name):
    return [e for e in root.iter() if local(e.tag) == name]


def lintable(text):
    """The report with "_" before element names that start with a digit: the
    format keeps such names (3DBar, 3DStructure, 3DPoint), which XML tools
    refuse."""
    return re.sub(r"<(/?)([0-9])", r"<\1_\2", text)


def stripped(element):
    """A copy of an lxml element without whitespace-only text, so that
    indentation plays no part."""
    from lxml import etree
    copy = etree.fromstring(etree.tostring(element))
    for e in copy.iter():
        if e.text is not None and not e.text.strip():
            e.text = None
        if e.tail is not None and not e.tail.strip():
            e.tail = None
    return copy


CHARTS = ["Pie", "3DBar", "SimpleBar", "Clustered", "Stacked", "SimpleLine", "MultiLine", "Correlation", "Scatter"]
# What the view and the graph frame write onto a chart element (CGraphFrame
# and CFrame WriteXml); everything else there is the chart's.
FRAME_ATTRIBUTES = {"FrameCompoundChart", "SingleRowSummariesOnly", "FrameSelected", "FrameVisible",
                    "FrameDrawborder", "FrameDrawBackground"}
FRAME_CHILDREN = {"Rect", "DisplayPattern"}


def parse_report(path):
    """A report file parsed with lxml, its digit-led names made lintable."""
    from lxml import etree
    with open(path, encoding="utf-8") as f:
        return etree.fromstring(lintable(f.read()).encode("utf-8"))


def name_of(element):
    """An element's name as the format spells it."""
    name = local(element.tag)
    return name[1:] if name.startswith("_") and name[1:2].isdigit() else name


def chart_parts(path):
    """Each chart element of a report's layout: its name, its own attributes
    in order and its own children as text (indentation aside; a member map's
    items name their category by its name in the data pool)."""
    from lxml import etree
    root = parse_report(path)
    names = {e.get("CatId"): e.get("Code") for e in root.iter()
             if isinstance(e.tag, str) and local(e.tag) == "ZRDSID"}

    def canonical(element):
        copy = stripped(element)
        for e in copy.iter():
            if name_of(e) == "Item" and e.getparent() is not None and name_of(e.getparent()) == "TransMap":
                e.set("RefId", names.get(e.get("RefId"), "unknown id " + str(e.get("RefId"))))
        return etree.tostring(copy, with_tail=False).decode("utf-8")

    layout = next(e for e in root.iter() if isinstance(e.tag, str) and local(e.tag) == "ChartLayout")
    out = []
    for e in layout:
        if not isinstance(e.tag, str) or name_of(e) not in CHARTS:
            continue
        attributes = [(k, v) for k, v in e.attrib.items() if k not in FRAME_ATTRIBUTES]
        kids = [canonical(c) for c in e if isinstance(c.tag, str) and name_of(c) not in FRAME_CHILDREN]
        out.append((name_of(e), attributes, kids))
    return out


def run_zrconvert(what, command, dest):
    """Runs zrconvert; True when it succeeded and wrote a file xmllint takes."""
    p = subprocess.run(command, capture_output=True, text=True)
    check(what, p.returncode == 0, "exit %d, %r" % (p.returncode, p.stderr))
    if p.returncode != 0:
        return False
    with open(dest, encoding="utf-8", errors="replace") as f:
        text = lintable(f.read())
    lint = subprocess.run(["xmllint", "--noout", "-"], input=text, capture_output=True, text=True)
    check(what + " xmllint", lint.returncode == 0, lint.stderr)
    return True


def finish(passed):
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(passed)
