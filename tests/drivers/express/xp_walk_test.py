#!/usr/bin/env python3
"""The sample cube through drvhost and the Express driver against what this
script reads from the cube file with sqlite3 alone: the category tree (codes,
marks and the four counts) and a table of cell queries (sums to the cent,
integers exactly, empty cells status 2).

The Express view it expects: one Express dimension per level, named by the
level's name in upper case with "_" between words; values related through
their leaves; the drill paths and alternate relations the sample's
directives give.

Usage: xp_walk_test.py DRVHOST LIBZRDSXP32 CUBEFILE
       xp_walk_test.py --show CUBEFILE CONTEXT AXES   (the script's own cells)"""
import re
import sqlite3
import subprocess
import sys

DEPTH = 4
OPEN_NAME = "Express;Personal Express (local);sales"
DIMENSIONS = [("TIME", ["YEAR", "QUARTER", "MONTH"], []),
              ("PRODUCTS", ["LINE", "TYPE", "PRODUCT"], ["BRAND_GROUP"]),
              ("REGIONS", ["REGION", "COUNTRY"], []),
              ("CHANNELS", ["CHANNEL"], [])]
# Alternate (no roll-up) relations between Express dimensions.
ALTERNATES = [("YEAR", "MONTH"), ("BRAND_GROUP", "BRAND"), ("BRAND", "PRODUCT")]
LINE = re.compile(r"^( *)([ +~])#(\d+)\t(.*?)\t(.*?)\t(.*?)\t\[(\d+) (\d+) (\d+) (\d+)\]$")
COLUMNS = {"month": 0, "product": 1, "country": 2, "channel": 3}


def express(name):
    return "_".join(w.upper() for w in re.split(r"[^A-Za-z0-9]+", name.replace("%", " PCT ")) if w)[:17]


class Cube:
    def __init__(self, path):
        db = sqlite3.connect(path)
        db.text_factory = lambda b: b.decode("cp1252")
        text = {o: t for o, t in db.execute("SELECT object, text FROM texts WHERE kind = 0")}
        level_name = {i: express(text[i]) for (i,) in db.execute("SELECT id FROM levels")}
        self.values = {}  # Express dimension -> values in cube order
        self.ids = {}     # code -> category id
        for cid, level in db.execute("SELECT id, level FROM categories WHERE level <> 0 ORDER BY id"):
            self.values.setdefault(level_name[level], []).append(text[cid])
            self.ids[f"{level_name[level]}:{text[cid]}"] = cid
        self.children = {}
        for p, c in db.execute("SELECT parent, child FROM relations"):
            self.children.setdefault(p, []).append(c)
        self.column = {level_name[l]: COLUMNS[col] for l, col in db.execute(
            "SELECT l.id, f.column_name FROM levels l JOIN fact_columns f ON f.object = l.dimension")}
        self.measures = [express(text[m]) for (m,) in db.execute("SELECT id FROM measures ORDER BY seq")]
        self.facts = db.execute("SELECT month, product, country, channel, revenue, cost, quantity FROM facts").fetchall()
        self._leaves = {}

    def leaves(self, cid):
        if cid not in self._leaves:
            kids = self.children.get(cid, [])
            self._leaves[cid] = {cid} if not kids else set().union(*(self.leaves(k) for k in kids))
        return self._leaves[cid]

    def related(self, b, a, value):
        """Values of b whose leaves meet those of a's value."""
        mine = self.leaves(self.ids[f"{a}:{value}"])
        return [v for v in self.values[b] if self.leaves(self.ids[f"{b}:{v}"]) & mine]

    def cell(self, measure, codes):
        column = {"REVENUE": 4, "COST": 5, "QUANTITY": 6}[measure]
        filters = [(self.column[c.split(":", 1)[0]], self.leaves(self.ids[c])) for c in codes]
        values = [f[column] for f in self.facts if all(f[col] in leaves for col, leaves in filters)]
        return sum(values) if values else None


def expected_tree(cube):
    rows = []
    into = {}
    for a, b in ALTERNATES:
        into.setdefault(b, []).append(a)
    alt_from = {}
    for a, b in ALTERNATES:
        alt_from.setdefault(a, []).append(b)

    def value(level, v, path, alternates_of_root, depth, mark):
        i = path.index(level) if level in path else -1
        children = cube.related(path[i + 1], level, v) if 0 <= i < len(path) - 1 else []
        if i == 0:
            parents = 1
        elif i > 0:
            parents = len(cube.related(path[i - 1], level, v))
        else:
            parents = 0
        stepparents = len(into.get(level, [])) + (1 if level in alternates_of_root else 0)
        steps = alt_from.get(level, [])
        rows.append((depth, mark, f"{level}:{v}", len(children), len(steps), parents, stepparents))
        if depth < DEPTH:
            for c in children:
                value(path[i + 1], c, path, alternates_of_root, depth + 1, "+")
            for b in steps:
                related = cube.related(b, level, v)
                rows.append((depth + 1, "~", f"{level}^{b}:{v}", 0, len(related), 0, 1))
                if depth + 1 < DEPTH:
                    for r in related:
                        value(b, r, path, alternates_of_root, depth + 2, "~")

    for name, path, alternates in DIMENSIONS:
        top = cube.values[path[0]]
        alt_values = [(a, v) for a in alternates for v in cube.values[a]]
        rows.append((0, " ", name, len(top), len(alt_values), 0, 0))
        for v in top:
            value(path[0], v, path, alternates, 1, "+")
        for a, v in alt_values:
            value(a, v, path, alternates, 1, "~")
    rows.append((0, " ", "ALLDATA", len(cube.measures), 0, 0, 0))
    rows += [(1, "+", m, 0, 0, 1, 0) for m in cube.measures]
    return rows


def driver_tree(host, library):
    out = run(host, library, "tree", str(DEPTH))
    rows = []
    for line in out.splitlines()[1:]:
        m = LINE.match(line)
        if not m:
            raise SystemExit(f"unreadable tree line: {line!r}")
        indent, mark, _id, name, _short, _long, *counts = m.groups()
        rows.append((len(indent) // 2, mark, name, *map(int, counts)))
    return rows


def run(host, library, *args):
    return subprocess.run([host, library, OPEN_NAME, *args], capture_output=True, text=True, encoding="cp1252",
                          check=True).stdout


QUERIES = [  # (context, axes, measure)
    (["REVENUE"], [["MONTH:Jan 2024", "MONTH:Jul 2025"], ["PRODUCT:RB-100", "PRODUCT:GL-100"]], "REVENUE"),
    ([], [["QUARTER:2024 Q1", "QUARTER:2025 Q4"], ["TYPE:Road", "TYPE:Helmets"], ["COST"]], "COST"),
    (["QUANTITY"], [["YEAR:2024", "YEAR:2025"], ["LINE:Bikes", "LINE:Parts", "LINE:Apparel"]], "QUANTITY"),
    (["REVENUE", "YEAR:2024"], [["BRAND:Norvik", "BRAND:Tallis", "BRAND:Ostra"], ["REGION:Europe", "REGION:Asia Pacific"]],
     "REVENUE"),
    (["COST", "TYPE:City"], [["COUNTRY:Japan", "COUNTRY:Brazil", "COUNTRY:Spain"], ["CHANNEL:Online", "CHANNEL:Retail"]],
     "COST"),
    (["QUANTITY", "MONTH:Jan 2024", "PRODUCT:RB-100"], [["COUNTRY:Brazil", "COUNTRY:Canada"], ["CHANNEL:Online"]],
     "QUANTITY"),
]
CELL = re.compile(r"^cell (\d+) status (\d+) type (\d+)(?: value (\S+))?$")


def check_queries(host, library, cube):
    failures = 0
    for context, axes, measure in QUERIES:
        out = run(host, library, "xpquery", "\t".join(context), "\n".join("\t".join(a) for a in axes))
        cells = [CELL.match(line).groups() for line in out.splitlines()[1:]]
        fixed = [c for c in context if ":" in c]
        combos = [[]]
        for axis in axes:
            combos = [c + [v] for c in combos for v in axis]
        if len(cells) != len(combos):
            print(f"FAIL: {len(cells)} cells for {len(combos)} asked: {axes}")
            failures += 1
            continue
        for (index, status, vtype, value), combo in zip(cells, combos):
            want = cube.cell(measure, fixed + [c for c in combo if ":" in c])
            if want is None:
                ok = (status, vtype, value) == ("2", "0", None)
            elif measure == "QUANTITY":
                ok = (status, vtype) == ("1", "1") and int(value) == want
            else:
                ok = (status, vtype) == ("1", "3") and abs(float(value) - want) < 0.005
            if not ok:
                print(f"FAIL: {measure} at {fixed + combo}: status {status} type {vtype} value {value}, want {want}")
                failures += 1
    return failures


def show(path, context, axes):
    """Prints the cells of a query as this script sums them."""
    cube = Cube(path)
    axes = [a.split("\t") for a in axes.split("\n")]
    measure = next(c for c in context.split("\t") + [a[0] for a in axes] if c in ("REVENUE", "COST", "QUANTITY"))
    fixed = [c for c in context.split("\t") if ":" in c]
    combos = [[]]
    for axis in axes:
        combos = [c + [v] for c in combos for v in axis]
    for k, combo in enumerate(combos):
        value = cube.cell(measure, fixed + [c for c in combo if ":" in c])
        print(f"cell {k} {measure} {' x '.join(combo)}: {'NA' if value is None else f'{value:.2f}'}")
    return 0


def main():
    if sys.argv[1:2] == ["--show"]:
        return show(*sys.argv[2:5])
    host, library, path = sys.argv[1:4]
    cube = Cube(path)
    got, want = driver_tree(host, library), expected_tree(cube)
    failures = 0
    if len(got) != len(want):
        print(f"FAIL: {len(got)} tree lines through the driver, {len(want)} from the cube file")
        failures += 1
    for g, w in zip(got, want):
        if g != w:
            print(f"FAIL: driver {g} != cube {w}")
            failures += 1
            if failures > 20:
                break
    failures += check_queries(host, library, cube)
    if failures == 0:
        print(f"{len(got)} tree lines and {len(QUERIES)} queries agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
