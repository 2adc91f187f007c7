#!/usr/bin/env python3
"""The sample report whose custom set of measures carries calculations,
through zrconvert to explorer mode: the result passes xmllint, and each
calculated category the set inserted is written with its name and default
name built from the measures' labels in the cube file (read with Python's
sqlite3), over an expression naming those measures. Then the sets whose
calculation or place no explorer report holds: the conversion goes
through, names each by what the user's report calls it, and writes a file
that converts back.
Usage: set_calculations_test.py ZRCONVERT DATA_DIR"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from conversion_checks import check, elements, finish, layout_element, local, open_cube, run_zrconvert

ZRCONVERT, DATA, ELEMENTS = sys.argv[1:4]
LAYOUT = layout_element(ELEMENTS)
db = open_cube(DATA)


# The set is the parentage of the measures' root: its children in order.
root_id = db.execute("SELECT d.root FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0"
                     " WHERE t.text = 'Measures'").fetchone()[0]
measures = [r[0] for r in db.execute(
    "SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq", (root_id,))]
labels = [db.execute("SELECT text FROM texts WHERE kind = 2 AND object = ?", (m,)).fetchone()[0] for m in measures]
ids = [str(m) for m in measures]

# (Label, DefaultLabel, operator code, operand ids, constant) of each
# category, in the order they stand once the set is gone, as a load of the
# written file places them: one product by a constant per measure, after its
# measure, then a combined sum and a named combined maximum after the last.
expected = [(label + "  *  2.5", "<group>  *  <number>", "*", [i], "2.5") for label, i in zip(labels, ids)]
expected += [("  +  ".join(labels), "  +  ".join(labels), "+", ids, None)]
expected += [("Best line", "Maximum(" + ", ".join(labels) + ")", "M", ids, None)]

with tempfile.TemporaryDirectory() as work:
    source = os.path.join(DATA, "reports", "set-calculations.zrx")
    dest = os.path.join(work, "explorer.zrx")
    if run_zrconvert("conversion", [ZRCONVERT, "--mode", "explorer", source, dest], dest):
        root = ET.parse(dest).getroot()
        expressions = {e.get("ExpId"): e for e in elements(root, "CatExp")}
        written = []
        for c in elements(root, "Category"):
            if c.get("Label") is None:
                continue
            e = expressions.get(c.get("RefId"))
            ops = [o for o in e if local(o.tag) == "Op"] if e is not None else []
            op = ops[0] if len(ops) == 1 else None
            written.append((c.get("Label"), c.get("DefaultLabel"), op.get("Code") if op is not None else None,
                            [r.get("RefId") for r in op if local(r.tag) == "Ref"] if op is not None else [],
                            next((k.get("Value") for k in op if local(k.tag) == "Const"), None)
                            if op is not None else None))
        check("calculated categories", written == expected, "\n  %s\n  !=\n  %s" % (written, expected))
        # The set has no place in explorer mode: nothing names it any more.
        check("no set left", not elements(root, "Set") and
              not [c for c in elements(root, "Category") if c.get("QueryKey") is not None])


# A reporter report of the sales cube: `rows` and `columns` in one group
# each, the Set and the query list as given.
def set_report(rows, columns, sets, queries):
    pool = "".join('<ZRDSID CatId="%d" DimIdx="%d" Code="%s"/>' % c for c in
                   [(11, 1, "Bikes"), (12, 1, "Parts"), (13, 1, "All products"), (14, 4, "Revenue")])
    return ('<?xml version="1.0" standalone="yes"?><Document><VorquayReport><ZRDSConnection Cube="sales"><DataPool>'
            '<Dimension DimIdx="1" Code="Products"/><Dimension DimIdx="4" Code="Measures"/>%s</DataPool>'
            '</ZRDSConnection><%s><ReportAxis Identifier="row"><NestGroup>%s</NestGroup></ReportAxis>'
            '<ReportAxis Identifier="col"><NestGroup>%s</NestGroup></ReportAxis><ReportSettings><StandardReporting>'
            '%s<QueryList>%s</QueryList></StandardReporting></ReportSettings></%s></VorquayReport>'
            '</Document>' % (pool, LAYOUT, rows, columns, sets, queries, LAYOUT))


PLACE, REVENUE, PARTS = '<Category QueryKey="0"/>', '<Category RefId="14"/>', '<Category RefId="12"/>'
CHILDREN = '<ParentageQuery Key="0" Alias="" Type="1" RefId="11"/>'
TOP4 = '<ValueFilter Name="Top 4" Dimension="13" Measure="14" Type="0" Operator="0" Count="4"/>'
KEPT_ONLY_BY_THE_SET = ("explorer mode holds no custom set, and the report it writes cannot hold this calculation "
                        "of the set's members without the set")
NO_QUERY = ("the report holds no saved query of that key, so only the set's place stood, and explorer mode holds no "
            "custom set")


def calculation(label, operations, form=""):
    return '<Set QueryKey="0"><SetCalculation Label="%s"><CalcOp Operations="%d"%s/></SetCalculation></Set>' % (
        label, operations, form)


# (name, report, the warnings the switch gives, in order)
cases = [
    ("a rank of the set's members", set_report(PLACE, REVENUE, calculation("S512", 512), CHILDREN),
     ["drops the set S512: " + KEPT_ONLY_BY_THE_SET]),
    # One growth by a constant per member: alone in its group no operation
    # of its class saves it.
    ("a growth by a constant of each member, alone",
     set_report(PLACE, REVENUE, calculation("S32768", 32768, ' Group="true" Type="1" Value="2"'),
                '<ParentageQuery Key="0" Alias="" Type="1" RefId="12"/>'),
     ["drops the set S32768, % growth (Brakes, 2), % growth (Drivetrain parts, 2): " + KEPT_ONLY_BY_THE_SET]),
    ("an intersection of them, beside a category", set_report(PARTS + PLACE, REVENUE, calculation("S8192", 8192),
                                                             CHILDREN),
     ["drops the set Road bikes, Mountain bikes, City bikes: explorer mode holds no custom set: it rebuilds the "
      "set's group from the cube, and the set's query stays in the report",
      "drops the set S8192: " + KEPT_ONLY_BY_THE_SET]),
    ("a set without its query alone on the columns", set_report(REVENUE, PLACE, '<Set QueryKey="0"/>', TOP4),
     ["drops the set of QueryKey 0: " + NO_QUERY,
      "leaves the columns empty: nothing they showed stays, and the report shows no cell"]),
]

with tempfile.TemporaryDirectory() as work:
    for name, text, expected in cases:
        source, dest, back = (os.path.join(work, n) for n in ("source.zrx", "explorer.zrx", "back.zrx"))
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        p = subprocess.run([ZRCONVERT, "--mode", "explorer", source, dest], capture_output=True, text=True)
        check(name, p.returncode == 0 and os.path.exists(dest), "exit %d, %r" % (p.returncode, p.stderr))
        warnings = re.findall(r"Warning: the switch to explorer mode (.*)", p.stderr)
        check(name + ": warnings", warnings == expected, "\n  %s\n  !=\n  %s" % (warnings, expected))
        # The report holds no expression: no id of one is the user's.
        check(name + ": no expression id", not re.search(r"\bT[0-9]", p.stderr), p.stderr)
        if os.path.exists(dest):
            # Read back as an explorer report, it switches to reporter mode
            # and is written again.
            p = subprocess.run([ZRCONVERT, "--mode", "reporter", dest, back], capture_output=True, text=True)
            check(name + ": back to reporter mode", p.returncode == 0 and os.path.exists(back),
                  "exit %d, %r" % (p.returncode, p.stderr))

finish("zrconvert set calculations: all cases pass")
