#!/usr/bin/env python3
"""The sample cube's tree as drvhost prints it through the OLE DB for OLAP
driver, against a walk of the cube file made here with sqlite3 alone: the
same members in the same order, with their names, captions, child counts and
roll-up marks.

Usage: tree_walk_test.py DRVHOST LIBZRDSBW32 CUBEFILE"""
import re
import sqlite3
import subprocess
import sys

DEPTH = 4
OPEN_NAME = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
LINE = re.compile(r"^( *)([ +~])#(\d+)\t(\d)(\S.*?)\t(.*?)\t(.*?)\t\[(\d+) (\d+) (\d+) (\d+)\]$")


def driver_tree(host, library):
    out = subprocess.run([host, library, OPEN_NAME, "tree", str(DEPTH)], capture_output=True, text=True,
                         encoding="cp1252", check=True).stdout
    rows = []
    for line in out.splitlines()[1:]:
        m = LINE.match(line)
        if not m:
            raise SystemExit(f"unreadable tree line: {line!r}")
        indent, mark, _id, kind, name, short, long_, children, stepchildren, parents, stepparents = m.groups()
        rows.append((len(indent) // 2, mark, int(kind), name.rsplit("].[", 1)[-1].strip("[]"), long_,
                     int(children), int(stepchildren), int(parents), int(stepparents)))
    return rows


def cube_tree(path):
    db = sqlite3.connect(path)
    db.text_factory = lambda b: b.decode("cp1252")  # the cube file keeps its texts in cp1252
    text = {(o, k): t for o, k, t in db.execute("SELECT object, kind, text FROM texts")}

    def kids(parent, rollup):
        return [c for (c,) in db.execute("SELECT child FROM relations WHERE parent = ? AND rollup IN (?, 1) "
                                         "ORDER BY seq", (parent, rollup))]

    def only_kids(parent, rollup):
        return [c for (c,) in db.execute("SELECT child FROM relations WHERE parent = ? AND rollup = ? ORDER BY seq",
                                         (parent, rollup))]

    rows = []

    # Within another hierarchy a member's children are all its children: the
    # members it shares with the default hierarchy are linked without roll-up.
    def member(cat, depth, mark, kind, alternate):
        children = kids(cat, 0 if alternate else 1)
        rows.append((depth, mark, kind, text[(cat, 0)], text.get((cat, 2), text[(cat, 0)]), len(children), 0,
                     1, 0))
        if depth < DEPTH:
            for c in children:
                member(c, depth + 1, "+", 6, alternate)

    for dim, root in db.execute("SELECT id, root FROM dimensions ORDER BY seq"):
        top = only_kids(root, 1)
        others = only_kids(root, 0)  # the roots of the dimension's other hierarchies
        rows.append((0, " ", 2, text[(dim, 0)], text.get((dim, 2), text[(dim, 0)]), len(top), len(others), 0, 0))
        for c in top:
            member(c, 1, "+", 6, False)
        for h in others:
            hierarchy = only_kids(h, 1)
            rows.append((1, "~", 4, None, None, len(hierarchy), 0, 1, 0))
            for c in hierarchy:
                member(c, 2, "+", 6, True)
    return rows


def main():
    host, library, cube = sys.argv[1:4]
    got, want = driver_tree(host, library), cube_tree(cube)
    failures = 0
    if len(got) != len(want):
        print(f"FAIL: {len(got)} tree lines through the driver, {len(want)} in the cube file")
        failures += 1
    for g, w in zip(got, want):
        # A hierarchy root carries the provider's hierarchy name, which the
        # cube file does not hold: only its place and counts are compared.
        if w[3] is None:
            g = g[:3] + (None, None) + g[5:]
        if g != w:
            print(f"FAIL: driver {g} != cube {w}")
            failures += 1
    if failures == 0:
        print(f"{len(got)} tree lines agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
