#!/usr/bin/env python3
"""The provider's rowsets and cells against Python's own reading of the same
cube file with sqlite3.

Runs olapq (the provider reached through the OLE DB layer) for the rowset
requests the driver makes and for MDX statements in the driver's shapes, and
compares them with the view and the sums worked out here from the tables.

usage: crosscheck.py OLAPQ CUBEFILE
"""
import math
import os
import sqlite3
import subprocess
import sys

OLAPQ, CUBE = sys.argv[1], sys.argv[2]
db = sqlite3.connect(CUBE)
db.text_factory = lambda b: b.decode("cp1252")
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}:\n  provider: {got!r}\n  expected: {want!r}")


def q(sql, *args):
    return db.execute(sql, args).fetchall()


def text(obj, kind=0):
    row = q("SELECT text FROM texts WHERE object = ? AND kind = ?", obj, kind)
    return row[0][0] if row else None


def br(name):
    return "[" + name.replace("]", "]]") + "]"


def olapq(*args):
    out = subprocess.run([OLAPQ, "--catalog", "sales", *args], capture_output=True, text=True,
                         encoding="cp1252")
    if out.returncode != 0:
        failures.append(f"olapq {args!r} failed: {out.stderr.strip()}")
        return []
    return out.stdout.splitlines()


def rowset(schema, *restrictions):
    lines = olapq("rowset", schema, *restrictions)
    if not lines:
        return []
    head = lines[0].split("\t")
    return [dict(zip(head, l.split("\t"))) for l in lines[1:]]


def cells(statement):
    lines = olapq("mdx", statement)
    at = lines.index("# cells") if "# cells" in lines else len(lines)
    head = lines[at + 1].split("\t") if at + 1 < len(lines) else []
    return [dict(zip(head, l.split("\t"))) for l in lines[at + 2:]]


# ---------------------------------------------------------------- the view
# Dimensions in cube order; the default hierarchy follows roll-up relations
# from the root, a non-roll-up child of the root heads a hierarchy of every
# descendant.
dims = q("SELECT id, status, root FROM dimensions ORDER BY seq, id")
measures_dim = [d for d, s, r in dims if s & 2][0]


def children(cat, rollup_only):
    sql = "SELECT child FROM relations WHERE parent = ?" + (" AND rollup = 1" if rollup_only else "")
    return [r[0] for r in q(sql + " ORDER BY seq, child", cat)]


hierarchies = []  # (dim name, hierarchy unique name, {category: depth}, head)
for d, status, root in dims:
    if d == measures_dim:
        continue
    for head, name, rollup_only in [(root, text(d), True)] + [
            (c, text(d) + "." + text(c), False)
            for c in [r[0] for r in q("SELECT child FROM relations WHERE parent = ? AND rollup = 0 ORDER BY seq",
                                      root)]]:
        depth, pending = {head: 0}, [head]
        while pending:
            c = pending.pop()
            for k in children(c, rollup_only):
                if k not in depth:
                    depth[k] = depth[c] + 1
                    pending.append(k)
        hierarchies.append((br(text(d)), br(name), depth, head))

# Catalogs: the cube files beside the sample; the cube of a catalog.
folder = os.path.dirname(os.path.abspath(CUBE))
want = sorted(f[:-4] for f in os.listdir(folder) if f.lower().endswith(".mdc"))
check("catalogs", [r["CATALOG_NAME"] for r in rowset("CATALOGS")], want)
check("cubes of the catalog", [(r["CATALOG_NAME"], r["CUBE_NAME"]) for r in rowset("CUBES", "sales")],
      [("sales", text(1))])

# Levels: per hierarchy and depth the level of its members, with counts.
want_levels = set()
for dim, h, depth, head in hierarchies:
    by_depth = {}
    for c, k in depth.items():
        by_depth.setdefault(k, []).append(c)
    for k, cs in by_depth.items():
        level = "(All)" if k == 0 else text(q("SELECT level FROM categories WHERE id = ?", min(cs))[0][0])
        want_levels.add((h, level, str(k), str(len(cs))))
want_levels.add(("[Measures]", text(q("SELECT id FROM levels WHERE dimension = ?", measures_dim)[0][0]), "0",
                 str(q("SELECT count(*) FROM measures")[0][0])))
got_levels = {(r["HIERARCHY_UNIQUE_NAME"], r["LEVEL_NAME"], r["LEVEL_NUMBER"], r["LEVEL_CARDINALITY"])
              for r in rowset("LEVELS", "", "", "Sales")}
check("levels with their cardinalities", got_levels, want_levels)

# Members of every level, through restrictions 3 to 7 as the driver asks for
# the top members, and through LEVEL_UNIQUE_NAME.
for dim, h, depth, head in hierarchies:
    for k in sorted(set(depth.values())):
        want = sorted(h + "." + br(text(c)) for c, kk in depth.items() if kk == k)
        got = sorted(r["MEMBER_UNIQUE_NAME"] for r in rowset("MEMBERS", "", "", "Sales", dim, h, "", f"#{k}"))
        check(f"members of {h} at level {k}", got, want)
        # Each member's child count in its hierarchy.
        for r in rowset("MEMBERS", "", "", "Sales", dim, h, "", f"#{k}"):
            cat = [c for c, kk in depth.items() if kk == k and h + "." + br(text(c)) == r["MEMBER_UNIQUE_NAME"]][0]
            n = len([c for c in children(cat, h == dim) if c in depth])
            check(f"children cardinality of {r['MEMBER_UNIQUE_NAME']}", r["CHILDREN_CARDINALITY"], str(n))

# The measures: members of the measures dimension and the measures rowset.
want = [("[Measures]." + br(text(m)), "4" if f else "3")
        for m, f in q("SELECT id, formula FROM measures ORDER BY seq, id")]
got = [(r["MEMBER_UNIQUE_NAME"], r["MEMBER_TYPE"]) for r in rowset("MEMBERS", "", "", "Sales", "[Measures]")]
check("members of the measures dimension", got, want)
want = [(text(m), "127" if f else str({1: 1, 2: 2, 4: 3, 5: 4, 10: 5}[a]), f or "", str(dec) if (f or dec) else "0")
        for m, f, a, dec in q("SELECT id, formula, aggregation, decimals FROM measures ORDER BY seq, id")]
got = [(r["MEASURE_NAME"], r["MEASURE_AGGREGATOR"], r["EXPRESSION"], r["NUMERIC_SCALE"])
       for r in rowset("MEASURES", "", "", "Sales")]
check("measures", got, want)

# Dimensions and their cardinalities (every category; the measures: measures).
want = [(br(text(d)), str(q("SELECT count(*) FROM measures")[0][0] if d == measures_dim else
                          q("SELECT count(*) FROM categories WHERE dimension = ?", d)[0][0]))
        for d, s, r in dims]
got = [(r["DIMENSION_UNIQUE_NAME"], r["DIMENSION_CARDINALITY"]) for r in rowset("DIMENSIONS", "", "", "Sales")]
check("dimensions with their cardinalities", got, want)

# Hierarchies of a dimension (restrictions 3 and 4), the Brands one included.
for dim in ("[Products]", "[Regions]"):
    want = [(h, str(len(depth)), h + "." + br(text(head))) for d, h, depth, head in hierarchies if d == dim]
    got = [(r["HIERARCHY_UNIQUE_NAME"], r["HIERARCHY_CARDINALITY"], r["ALL_MEMBER"])
           for r in rowset("HIERARCHIES", "", "", "Sales", dim)]
    check(f"hierarchies of {dim}", got, want)

# Tree operations: children, parent, siblings, self.
def cat(name):
    return q("SELECT object FROM texts WHERE kind = 0 AND text = ?", name)[0][0]


def parent(c):
    return q("SELECT parent FROM relations WHERE child = ? AND rollup = 1", c)[0][0]


for op, anchor, hier, want_cats in [
        (1, "Bikes", "[Products]", children(cat("Bikes"), True)),
        (4, "France", "[Regions]", [parent(cat("France"))]),
        (2, "France", "[Regions]", children(parent(cat("France")), True)),
        (8, "France", "[Regions]", [cat("France")]),
        (1, "Norvik", "[Products.Brands]", children(cat("Norvik"), False)),
        (4, "Norvik", "[Products.Brands]", [cat("Brands")])]:
    got = [r["MEMBER_UNIQUE_NAME"] for r in
           rowset("MEMBERS", "", "", "Sales", "", "", "", "", "", hier + "." + br(anchor), "", "", f"#{op}")]
    check(f"tree operation {op} of {anchor}", got, [hier + "." + br(text(c)) for c in want_cats])

# ---------------------------------------------------------------- the cells
COLUMN = {10: "month", 11: "product", 12: "country", 13: "channel"}


def total(measure, filters):
    """The measure over the facts under every (dimension, categories) filter."""
    where, args = [], []
    for d, cats in filters:
        where.append(f"{COLUMN[d]} IN (WITH RECURSIVE u(id) AS (SELECT id FROM categories WHERE id IN "
                     f"({','.join('?' * len(cats))}) UNION SELECT r.child FROM relations r JOIN u ON r.parent = u.id)"
                     f" SELECT id FROM u)")
        args += cats
    sql = "SELECT count(*), sum(revenue), sum(cost), sum(quantity) FROM facts" + (
        " WHERE " + " AND ".join(where) if where else "")
    n, rev, cost, qty = q(sql, *args)[0]
    if n == 0:
        return None
    return {"Revenue": rev, "Cost": cost, "Quantity": qty, "Margin": rev - cost,
            "Margin %": (rev - cost) / rev if rev else "div0"}[measure]


def dim_of(name):
    return q("SELECT dimension FROM categories WHERE id = ?", cat(name))[0][0]


def same(got, want):
    if want is None:
        return got == ""
    return got != "" and math.isclose(float(got), want, rel_tol=1e-9, abs_tol=1e-6)


def expect_cells(what, statement, want):
    got = [c.get("VALUE", "?") for c in cells(statement)]
    if len(got) != len(want) or not all(same(g, w) for g, w in zip(got, want)):
        failures.append(f"{what}:\n  provider: {got}\n  expected: {want}")


# The driver's shape: lists become axes numbered downwards, AXIS(0) fastest,
# single members in the slicer.
years, channels, products = ["2024", "2025"], ["Retail", "Online"], ["Bikes", "Parts", "Apparel"]
want = [total("Revenue", [(10, [cat(y)]), (13, [cat(c)]), (11, [cat(p)]), (12, [cat("Europe")])])
        for y in years for c in channels for p in products]
expect_cells("crossjoin on AXIS(1), products on AXIS(0), region in the slicer",
             "\nSELECT \n CROSSJOIN ( {\n[Years].[2024],\n[Years].[2025]},\n{\n[Channels].[Retail],\n"
             "[Channels].[Online]}\n)\n ON AXIS(1),\n{\n[Products].[Bikes],\n[Products].[Parts],\n"
             "[Products].[Apparel]}\n ON AXIS(0)\nFROM \n [Sales]\nWHERE  \n(\n[Regions].[Europe],\n"
             "[Measures].[Revenue] \n)\n", want)

# Nested crossjoins fold three lists into the first axis.
want = [total("Quantity", [(10, [cat(y)]), (13, [cat(c)]), (12, [cat(r)]), (11, [cat(p)])])
        for y in years for c in channels for r in ["France", "Japan"] for p in ["Bikes", "Parts"]]
expect_cells("nested crossjoins",
             "\nSELECT \n CROSSJOIN (  CROSSJOIN ( {\n[Years].[2024],\n[Years].[2025]},\n{\n[Channels].[Retail],\n"
             "[Channels].[Online]}),\n{\n[Regions].[France],\n[Regions].[Japan]}\n)\n ON AXIS(1),\n{\n"
             "[Products].[Bikes],\n[Products].[Parts]}\n ON AXIS(0)\nFROM \n [Sales]\nWHERE  \n(\n"
             "[Measures].[Quantity] \n)\n", want)

# Measures on an axis, Margin and Margin % over the cell's totals; Brazil
# sells nothing online (empty) while GL-300 sells for 0.
names = ["Revenue", "Cost", "Quantity", "Margin", "Margin %"]
want = [total(m, [(12, [cat(r)]), (13, [cat("Online")])]) for r in ["Brazil", "France"] for m in names]
expect_cells("measures across regions online",
             "SELECT {" + ", ".join("[Measures]." + br(m) for m in names) + "} ON COLUMNS, "
             "{[Regions].[Brazil], [Regions].[France]} ON ROWS FROM [Sales] WHERE ([Channels].[Online])", want)
check("Brazil online is empty", want[0], None)
want = [total("Revenue", [(11, [cat("GL-300")])])]
expect_cells("a product whose facts are zeros", "SELECT {[Products].[GL-300]} ON 0 FROM [Sales]", want)
check("GL-300 revenue is 0, not empty", want, [0])

# A member of the Brands hierarchy: its products along the non-roll-up path.
want = [total("Revenue", [(11, [cat(b)])]) for b in ["Norvik", "Tallis"]]
expect_cells("brands", "SELECT {[Products.Brands].[Norvik], [Products.Brands].[Tallis]} ON 0 FROM [Sales]", want)

# The measure-format query of the driver.
got = [(c["VALUE"] != "", c["FORMAT_STRING"]) for c in cells(
    "SELECT \n{\n\t[Measures].[Revenue],\n\t[Measures].[Margin %]\n}\nON AXIS(0)\nFROM [Sales]\n"
    "CELL PROPERTIES VALUE, FORMATTED_VALUE, FORMAT_STRING")]
check("measure formats", got, [(True, text(cat("Revenue"), 5)), (True, text(cat("Margin %"), 5))])

# The host: usage on --help, a failure on stderr with a non-zero status.
out = subprocess.run([OLAPQ, "--help"], capture_output=True, text=True)
check("olapq --help", (out.returncode, out.stdout.startswith("usage:")), (0, True))
out = subprocess.run([OLAPQ, "--catalog", "sales", "mdx", "SELECT {[Regions].[Atlantis]} ON 0 FROM [Sales]"],
                     capture_output=True, text=True)
check("olapq on a statement the provider refuses",
      (out.returncode != 0, out.stdout, "unknown member [Regions].[Atlantis]" in out.stderr), (True, "", True))

for f in failures:
    print(f)
print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
