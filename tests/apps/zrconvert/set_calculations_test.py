#!/usr/bin/env python3
"""The sample report whose custom set of measures carries calculations,
through zrconvert to explorer mode: the result passes xmllint, and each
calculated category the set inserted is written with its name and default
name built from the measures' labels in the cube file (read with Python's
sqlite3), over an expression naming those measures.
Usage: set_calculations_test.py ZRCONVERT DATA_DIR"""
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

from conversion_checks import check, elements, finish, local, open_cube, run_zrconvert

ZRCONVERT, DATA = sys.argv[1], sys.argv[2]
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

finish("zrconvert set calculations: all cases pass")
