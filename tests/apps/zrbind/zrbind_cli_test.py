#!/usr/bin/env python3
"""zrbind as a user runs it. Bound ids are checked against the cube file
itself with Python's sqlite3. Usage: zrbind_cli_test.py ZRBIND DATA_DIR ELEMENTS_HEADER"""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

ZRBIND, DATA, ELEMENTS = sys.argv[1], sys.argv[2], sys.argv[3]
CUBE = os.path.join(DATA, "cubes", "sales.mdc")
failures = []


def run(*args, env=None):
    p = subprocess.run([ZRBIND, *args], capture_output=True, text=True, encoding="cp1252",
                       env=None if env is None else {**os.environ, **env})
    return p.returncode, p.stdout, p.stderr


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def expect_failure(what, args, stderr_text, status=1):
    rc, out, err = run(*args)
    check(what, rc == status, "exit %d" % rc)
    check(what, out == "", "stdout %r" % out)
    check(what, stderr_text in err and err.startswith("zrbind: "), "stderr %r" % err)


# Usage errors (status 2), then failures of the work (status 1), which name
# the report or cube.
expect_failure("no argument", [], "no report named", 2)
expect_failure("--cube without a name", ["--cube"], "option '--cube' needs a value", 2)
expect_failure("two reports", ["a.zrx", "b.zrx"], "unexpected argument 'b.zrx'", 2)
expect_failure("--tree without a cube", ["--tree", "Products"], "--tree needs --cube NAME or a report", 2)
expect_failure("--tree without a name", ["--cube", "sales", "--tree"], "option '--tree' needs a value", 2)
expect_failure("--mode without --axes", ["--mode", "explorer", "a.zrx"], "--mode goes with --axes or --cells", 2)
expect_failure("--mode of no mode", ["--axes", "--mode", "viewer", "a.zrx"], "unknown mode 'viewer'", 2)
expect_failure("--axes without a report", ["--cube", "sales", "--axes"], "--axes needs a report", 2)
expect_failure("--queries without a report", ["--cube", "sales", "--queries"], "--queries needs a report", 2)
expect_failure("--cells without a report", ["--cube", "sales", "--cells"], "--cells needs a report", 2)
expect_failure("missing file", ["no-such-report.zrx"], "zrbind: no-such-report.zrx: the file cannot be opened")
expect_failure("unknown cube", ["--cube", "no-such-cube", os.path.join(DATA, "reports", "reporter.zrx")],
               "no-such-cube")
expect_failure("--tree of no dimension", ["--cube", "sales", "--tree", "Nowhere"],
               "zrbind: sales: the cube has no dimension named Nowhere")
with tempfile.NamedTemporaryFile("w", suffix=".zrx", delete=False) as f:
    f.write("this is not a report")
expect_failure("not a report", [f.name], f.name + ": not a valid zrx report")
with tempfile.NamedTemporaryFile("w", suffix=".zrx", delete=False) as g:
    g.write('<?xml version="1.0"?><Document><VorquayReport/></Document>')
expect_failure("no connection element", [g.name], "ZRDSConnection")
os.unlink(f.name)
os.unlink(g.name)

rc, out, err = run("--help")
check("--help", rc == 0 and out.startswith("usage: zrbind") and err == "", "%d %r %r" % (rc, out, err))
check("--help names --cells", "--cells" in out, out)

db = sqlite3.connect("file:%s?mode=ro" % CUBE, uri=True)


def bound_id(kind, dimension, name):
    """The current id of a category or level, by its name inside a dimension."""
    table = "categories" if kind == "category" else "levels"
    row = db.execute(
        "SELECT c.id FROM %s c JOIN texts t ON t.object = c.id AND t.kind = 0"
        " JOIN texts d ON d.object = c.dimension AND d.kind = 0 WHERE t.text = ? AND d.text = ?" % table,
        (name, dimension)).fetchone()
    return row[0] if row else None


dimensions = [r[0] for r in db.execute(
    "SELECT t.text FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0 ORDER BY d.seq")]

for report, saved in (("reporter", 16), ("explorer", 12)):
    rc, out, err = run(os.path.join(DATA, "reports", report + ".zrx"))
    check(report, rc == 0 and err == "", "exit %d, %r" % (rc, err))
    lines = out.splitlines()
    names = [l for l in lines if l.startswith(("category ", "level "))]
    contexts = [l for l in lines if l.startswith("context ")]
    check(report + " saved names", len(names) == saved, out)
    for line in names:
        m = re.fullmatch(r"(category|level) (\S+) ([^/]+)/(.+) -> (\S+)", line)
        check(report, m is not None, line)
        if not m:
            continue
        kind, _, dimension, name, bound = m.groups()
        expect = bound_id(kind, dimension, name)
        check(report, bound == (str(expect) if expect else "unresolved"), "%s (cube: %s)" % (line, expect))
    # One context per dimension and one more measure slot.
    check(report + " contexts", [c.split()[2] for c in contexts] == dimensions + [dimensions[-1]], out)



def check_axes(what, out, mode):
    """Every member line names a cube category whose long label ends the
    qualified label, but for calculated members (id 0), whose places are
    returned; rows, columns and layers come in that order. With layers, the
    last line names the current one, which is not hidden."""
    lines = out.splitlines()
    check(what, lines and lines[0] == "mode " + mode, out[:200])
    layers = {l.split()[1]: l.split()[-1] for l in lines if l.startswith("layer ")}
    current = re.fullmatch(r"current layer (\d+)", lines[-1]) if lines else None
    check(what + " current layer", layers.get(current.group(1)) == "0" if current else not layers, lines[-1:])
    if current:
        lines.pop()
    order = {"row": 0, "col": 1, "layer": 2}
    last, counts, calculated = 0, {}, []
    for line in lines[1:]:
        # The label is one quoted field: a quote inside it is escaped.
        m = re.fullmatch(r'(row|col|layer) (\d+) (\d+) "((?:[^"\\]|\\.)*)" (\d+) (-?\d+)', line)
        check(what, m is not None, line)
        if not m:
            continue
        axis, index, depth, label, ident, hidden = m.groups()
        check(what, order[axis] >= last and int(index) == counts.get(axis, 0), line)
        last, counts[axis] = order[axis], counts.get(axis, 0) + 1
        if ident == "0":
            calculated.append((axis, int(index)))
            continue
        row = db.execute("SELECT text FROM texts WHERE object = ? AND kind = 2", (int(ident),)).fetchone()
        check(what, row is not None and label.endswith(row[0]), "%s (cube: %s)" % (line, row))
    return counts, calculated


rc, out, err = run("--axes", os.path.join(DATA, "reports", "reporter.zrx"))
check("reporter --axes", rc == 0 and err == "", "exit %d, %r" % (rc, err))
counts, calculated = check_axes("reporter --axes", out, "reporter")
# Two products with two and one children, and the set of Bikes' children in
# the place the report kept for it (its total, then the three children),
# crossed with two regions; three measures; two years. The unknown Tandems
# is dropped.
check("reporter --axes counts", counts == {"row": 14, "col": 3, "layer": 2}, counts)
# The set's total by the label the report gave it.
check("reporter --axes set total", '6 3 "Bikes total.Europe"' in out, out)
check("reporter --axes Tandems", "Tandems" not in out, out)
# A set's calculations stand where a conversion places them, not an empty
# member: the calculations, then the set's measures.
rc, out, err = run("--axes", os.path.join(DATA, "reports", "set-calculations.zrx"))
check("set-calculations --axes", rc == 0 and err == "", "exit %d, %r" % (rc, err))
counts, calculated = check_axes("set-calculations --axes", out, "reporter")
check("set-calculations --axes counts", counts == {"row": 2, "col": 12}, counts)
check("set-calculations --axes calculations", calculated == [("col", i) for i in range(7)], calculated)
check("set-calculations --axes labels", '""' not in out, out)
# Each calculation by the label the report gave it, else by its default name
# with the operands in place: no two columns alike, no placeholders.
columns = [m.group(1) for m in re.finditer(r'^col \d+ \d+ "(.*)" \d+ -?\d+$', out, re.M)]
check("set-calculations --axes own label", "Best line" in columns, columns)
check("set-calculations --axes default names", "Revenue  *  2.5" in columns and len(set(columns)) == len(columns)
      and not any("<" in c for c in columns), columns)
rc, out, err = run("--cells", os.path.join(DATA, "reports", "set-calculations.zrx"))
pairs = [tuple(l.split("\t")[:2]) for l in out.splitlines()]
check("set-calculations --cells", rc == 0 and pairs and len(set(pairs)) == len(pairs), "%d %r" % (rc, out[:400]))
rc, out, err = run("--axes", "--mode", "explorer", os.path.join(DATA, "reports", "reporter.zrx"))
# The sum the reporter sample's set places among products has no place in
# explorer mode: the switch names it, and nothing else.
check("reporter to explorer", rc == 0 and err.startswith("Warning: the switch to explorer mode drops the set Bikes total: ")
      and err.count("\n") == 1, "exit %d, %r" % (rc, err))
switched, calculated = check_axes("reporter to explorer", out, "explorer")
# The columns keep the measures the report chose, in its order.
cols = lambda text: [l.split()[-2] for l in text.splitlines() if l.startswith("col ")]
rc, before, err = run("--axes", os.path.join(DATA, "reports", "reporter.zrx"))
check("reporter to explorer keeps the measures", cols(out) == cols(before), "%s != %s" % (cols(out), cols(before)))
rc, out, err = run("--axes", os.path.join(DATA, "reports", "explorer.zrx"))
check("explorer --axes", rc == 0 and err == "", "exit %d, %r" % (rc, err))
counts, calculated = check_axes("explorer --axes", out, "explorer")
# The rank of revenue stays where the report put it, after Revenue.
check("explorer rank column", calculated == [("col", 1)], calculated)

# A rank whose category saved no label shows the label of its rank settings,
# in --axes and in --cells, in either mode; without one, its default name
# (the ranked measure's long label in "Rank (...)"); never an empty one. A
# quote in a label is escaped in --axes' quoted field.
with open(os.path.join(DATA, "reports", "explorer.zrx"), encoding="cp1252") as f:
    EXPLORER = f.read()
revenue = db.execute("SELECT text FROM texts WHERE kind = 2 AND object = ?",
                     (bound_id("category", "Measures", "Revenue"),)).fetchone()[0]
rank_work = tempfile.mkdtemp()
for what, label, shown in (("the report's label", 'Label="Revenue rank"', "Revenue rank"),
                           ("no label", "", "Rank (%s)" % revenue),
                           ("a quoted label", 'Label="Say &quot;top&quot;"', 'Say \\"top\\"')):
    path = os.path.join(rank_work, "rank.zrx")
    with open(path, "w", encoding="cp1252") as f:
        f.write(EXPLORER.replace('Label="Revenue rank"', label))
    for mode in ([], ["--mode", "reporter"]):
        rank_rc, rank_out, rank_err = run("--axes", *mode, path)
        check("rank label, %s, --axes %s" % (what, mode), rank_rc == 0 and rank_err == "" and
              re.search(r'^col 1 1 "%s" 0 0$' % re.escape(shown), rank_out, re.M),
              "%d %r %r" % (rank_rc, rank_out[-600:], rank_err))
        check_axes("rank label, %s %s" % (what, mode), rank_out, "reporter" if mode else "explorer")
    rank_rc, rank_out, rank_err = run("--cells", path)
    rank_columns = {l.split("\t")[1] for l in rank_out.splitlines()}
    check("rank label, %s, --cells" % what, rank_rc == 0 and shown in rank_columns and "" not in rank_columns,
          "%d %r" % (rank_rc, sorted(rank_columns)))
shutil.rmtree(rank_work)
# Rows: each line's types closed by the line, then All products.
all_products = bound_id("category", "Products", "All products")
expect_rows = []
for (line,) in db.execute("SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq", (all_products,)).fetchall():
    expect_rows += [r[0] for r in db.execute(
        "SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq", (line,))] + [line]
expect_rows.append(all_products)
got_rows = [int(l.split()[-2]) for l in out.splitlines() if l.startswith("row ")]
check("explorer rows", got_rows == expect_rows, "%s != %s" % (got_rows, expect_rows))
# The hiding exception range on Gloves is tested by the data server.
gloves = bound_id("category", "Products", "Gloves")
got_codes = {int(l.split()[-2]): int(l.split()[-1]) for l in out.splitlines() if l.startswith("row ")}
check("explorer Gloves hidden by its range", got_codes.get(gloves) == 8, out)
# 80/20 on the rows, layer Europe: the product types that by descending
# revenue first reach 80 % of the sum stay; a line's other types stand as one
# "Other" (id 0) in front of the line, a line left without any goes whole
# into the "Other" in front of All products.
rc, other_out, err = run("--axes", os.path.join(DATA, "reports", "explorer-other.zrx"))
check("explorer-other --axes", rc == 0 and err == "", "exit %d, %r" % (rc, err))
europe = bound_id("category", "Regions", "Europe")
children = lambda parent: [r[0] for r in db.execute(
    "SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq", (parent,))]
under = lambda c: "(WITH RECURSIVE d(id) AS (SELECT %d UNION SELECT r.child FROM relations r" \
                  " JOIN d ON r.parent = d.id AND r.rollup = 1) SELECT id FROM d)" % c
revenue = {t: db.execute("SELECT total(revenue) FROM facts WHERE product IN %s AND country IN %s"
                         % (under(t), under(europe))).fetchone()[0]
           for line in children(all_products) for t in children(line)}
kept, reached = set(), 0.0
for t in sorted(revenue, key=lambda t: -revenue[t]):
    if reached >= 0.8 * sum(revenue.values()):
        break
    kept.add(t)
    reached += revenue[t]
expect_rows, folded = [], False
for line in children(all_products):
    types = [t for t in children(line) if t in kept]
    if not types:
        folded = True
        continue
    lost = any(revenue[t] != 0 for t in children(line) if t not in kept)
    expect_rows += types + ([0] if lost else []) + [line]
expect_rows += ([0] if folded else []) + [all_products]
other_rows = [l for l in other_out.splitlines() if l.startswith("row ")]
got_rows = [int(l.split()[-2]) for l in other_rows]
check("explorer-other rows", got_rows == expect_rows, "%s != %s" % (got_rows, expect_rows))
check("explorer-other folds some lines", 0 in got_rows and gloves not in got_rows, other_out)
check("explorer-other Other shown", all(l.split()[-1] == "0" and '"' in l and l.split('"')[1].endswith("Other")
                                        for l in other_rows if l.split()[-2] == "0"), other_out)
rc, out, err = run("--axes", "--mode", "reporter", os.path.join(DATA, "reports", "explorer.zrx"))
check("explorer to reporter", rc == 0 and err == "", "exit %d, %r" % (rc, err))
counts, calculated = check_axes("explorer to reporter", out, "reporter")
check("explorer to reporter rank column", calculated == [("col", 1)], calculated)


def check_tree(dimension, out):
    """Every line's parent (the nearest line above, one level less indented)
    is its parent in the cube by the flag the line shows; every category the
    dimension reaches from its root by either flag is there."""
    stack, seen = [], set()
    for line in out.splitlines():
        m = re.fullmatch(r'( *)(.+) "(.*)" (\d+)( alternate)?', line)
        check("tree " + dimension, m is not None, line)
        if not m:
            continue
        indent, name, label, ident, alternate = m.groups()
        depth, ident = len(indent) // 2, int(ident)
        check("tree " + dimension, len(indent) % 2 == 0 and depth <= len(stack), line)
        del stack[depth:]
        row = db.execute("SELECT t.text, coalesce(l.text, '') FROM texts t LEFT JOIN texts l"
                         " ON l.object = t.object AND l.kind = 2 WHERE t.object = ? AND t.kind = 0",
                         (ident,)).fetchone()
        check("tree " + dimension, row == (name, label), "%s (cube: %s)" % (line, row))
        if stack:
            rollup = 0 if alternate else 1
            link = db.execute("SELECT 1 FROM relations WHERE parent = ? AND child = ? AND rollup = ?",
                              (stack[-1], ident, rollup)).fetchone()
            check("tree " + dimension, link is not None, "%s under %d" % (line, stack[-1]))
        else:
            root = db.execute("SELECT d.root FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0"
                              " WHERE t.text = ?", (dimension,)).fetchone()
            check("tree " + dimension, root and root[0] == ident, line)
        stack.append(ident)
        seen.add(ident)
    reached = {r[0] for r in db.execute(
        "WITH RECURSIVE d(id) AS (SELECT root FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0"
        " WHERE t.text = ? UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id) SELECT id FROM d",
        (dimension,))}
    check("tree " + dimension, seen == reached, "missing %s, extra %s" % (reached - seen, seen - reached))


for dimension in dimensions:
    rc, out, err = run("--cube", "sales", "--tree", dimension)
    check("tree " + dimension, rc == 0 and err == "", "exit %d, %r" % (rc, err))
    check_tree(dimension, out)
# After a report's binding, the tree of its cube.
rc, out, err = run("--tree", "Products", os.path.join(DATA, "reports", "reporter.zrx"))
check("tree after binding", rc == 0 and err == "", "exit %d, %r" % (rc, err))
check_tree("Products", "\n".join(l for l in out.splitlines() if not l.startswith(("category ", "level ", "context "))))

# --queries: the sample reporter report's saved queries (the children of
# Bikes, products whose label holds "norvik", the three countries of most
# revenue) and one more, of a category the cube lacks.
with open(os.path.join(DATA, "reports", "reporter.zrx"), encoding="cp1252") as f:
    text = f.read()
lost = '<ParentageQuery Key="3" Type="1" RefId="3999"/>'
check("queries fixture", text.count("</QueryList>") == 1)
text = text.replace("</QueryList>", lost + "</QueryList>")
with tempfile.NamedTemporaryFile("w", suffix=".zrx", delete=False, encoding="cp1252") as q:
    q.write(text)
rc, out, err = run("--queries", q.name)
os.unlink(q.name)
check("--queries", rc == 0 and err == "", "exit %d, %r" % (rc, err))
found, current = {}, None
for line in out.splitlines():
    m = re.match(r'query (\d+) (\w+) state (\d) count (\d+) "(.*)"$', line)
    if m:
        current = int(m.group(1))
        found[current] = {"kind": m.group(2), "state": int(m.group(3)), "count": int(m.group(4)),
                          "name": m.group(5), "ids": []}
        continue
    m = re.match(r'  (\d+) "(.*)"$', line)
    check("--queries line", m is not None and current is not None, line)
    if m:
        ident = int(m.group(1))
        label = db.execute("SELECT text FROM texts WHERE object = ? AND kind = 2", (ident,)).fetchone()
        check("--queries label", label and label[0] == m.group(2), line)
        found[current]["ids"].append(ident)
check("--queries keys", sorted(found) == [0, 1, 2, 3], out)
if sorted(found) == [0, 1, 2, 3]:
    def cat(name):
        return db.execute("SELECT object FROM texts WHERE kind = 0 AND text = ?", (name,)).fetchone()[0]
    bikes = [r[0] for r in db.execute("SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq",
                                      (cat("Bikes"),))]
    check("--queries parentage", found[0]["kind"] == "parentage" and found[0]["ids"] == bikes, found[0])
    products = {r[0] for r in db.execute(
        "WITH RECURSIVE d(id) AS (SELECT ? UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id"
        " AND r.rollup = 1) SELECT d.id FROM d JOIN texts t ON t.object = d.id AND t.kind = 2"
        " WHERE lower(t.text) LIKE '%norvik%'", (cat("All products"),))}
    check("--queries find", found[1]["kind"] == "find" and set(found[1]["ids"]) == products, found[1])
    best = {r[0] for r in db.execute("SELECT country FROM facts GROUP BY country ORDER BY SUM(revenue) DESC LIMIT 3")}
    check("--queries subset", found[2]["kind"] == "subset" and found[2]["name"] == "Subset 3"
          and set(found[2]["ids"]) == best and found[2]["count"] == 3, found[2])
    check("--queries lost", found[3]["state"] == 0 and found[3]["count"] == 0 and not found[3]["ids"], found[3])


# --cells: every displayed cell of the grid, row by row. A report written
# here: rows the measures Revenue, Quantity and Cost, then calculations in
# which a percent of base, an accumulated percent of base or a growth is one
# operand of a sum, difference, product or quotient with Quantity, first or
# second; columns three products and their root. Each value is computed from
# the cube file.
with open(ELEMENTS, encoding="utf-8") as f:
    LAYOUT = re.search(r'kReportLayoutElement\[\] = "([A-Za-z]+)"', f.read()).group(1)
PRODUCTS = ["Bikes", "Road", "Parts", "All products"]
MEASURES = ["Revenue", "Quantity", "Cost"]
saved = {name: 9001 + i for i, name in enumerate(PRODUCTS + MEASURES)}


def report(calculations, path, ascending=False):
    """A reporter report with the measures and the calculations (CatExp
    bodies, saved under descending ids unless ascending) on the rows."""
    pool = ['<Dimension DimIdx="1" Code="Products"/>', '<Dimension DimIdx="4" Code="Measures"/>']
    pool += ['<ZRDSID CatId="%d" DimIdx="%d" Code="%s"/>' % (saved[n], 1 if n in PRODUCTS else 4, n)
             for n in PRODUCTS + MEASURES]
    ids = ["T%d" % (10001 + i if ascending else 9999 - i) for i in range(len(calculations))]
    pool += ['<CatExp ExpId="%s">%s</CatExp>' % (i, body) for i, body in zip(ids, calculations)]
    rows = "".join('<Category RefId="%s"/>' % r for r in [saved[m] for m in MEASURES] + ids)
    columns = "".join('<Category RefId="%d"/>' % saved[p] for p in PRODUCTS)
    text = ('<?xml version="1.0"?><Document><VorquayReport><ZRDSConnection Cube="sales"><DataPool>%s'
            '</DataPool></ZRDSConnection><%s><ReportAxis Identifier="row"><NestGroup><NestLevel/>%s</NestGroup>'
            '</ReportAxis><ReportAxis Identifier="col"><NestGroup><NestLevel/>%s</NestGroup></ReportAxis></%s>'
            '</VorquayReport></Document>' % ("".join(pool), LAYOUT, rows, columns, LAYOUT))
    with open(path, "w", encoding="cp1252") as f:
        f.write(text)


def ref(name):
    return '<Ref RefId="%d"/>' % saved[name]


def cube_value(measure, product):
    cid = bound_id("category", "Products", product)
    return db.execute("SELECT total(%s) FROM facts WHERE product IN (WITH RECURSIVE d(id) AS (SELECT ? UNION"
                      " SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1)"
                      " SELECT id FROM d)" % measure.lower(), (cid,)).fetchone()[0]


value = {(m, p): cube_value(m, p) for m in MEASURES for p in PRODUCTS}
FUNCTIONS = [
    ("p(Revenue, All products)", '<Op Code="p">%s%s</Op>' % (ref("Revenue"), ref("All products")),
     lambda c: value["Revenue", PRODUCTS[c]] / value["Revenue", "All products"]),
    # The sum of Revenue over the columns up to the cell's that are Road,
    # over Revenue at Road.
    ("P(Revenue, Road)", '<Op Code="P">%s%s</Op>' % (ref("Revenue"), ref("Road")),
     lambda c: sum(value["Revenue", p] for p in PRODUCTS[:c + 1] if p == "Road") / value["Revenue", "Road"]),
    ("t(Cost, Revenue)", '<Op Code="t">%s%s</Op>' % (ref("Cost"), ref("Revenue")),
     lambda c: (value["Revenue", PRODUCTS[c]] - value["Cost", PRODUCTS[c]]) / value["Cost", PRODUCTS[c]]),
]
OPERATORS = {"+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b,
             "/": lambda a, b: a / b if b else None}
cases, bodies = [], []
for what, body, f in FUNCTIONS:
    for op, apply in OPERATORS.items():
        quantity = '<Op Code="%s">%s</Op>' % (op, ref("Quantity"))
        cases.append(("%s %s Quantity" % (what, op),
                      lambda c, f=f, apply=apply: apply(f(c), value["Quantity", PRODUCTS[c]])))
        bodies.append(body + quantity)
        cases.append(("Quantity %s %s" % (op, what),
                      lambda c, f=f, apply=apply: apply(value["Quantity", PRODUCTS[c]], f(c))))
        bodies.append(quantity + body + '<Op Code="%s"/>' % op)
work = tempfile.mkdtemp()
rows = [(m, lambda c, m=m: value[m, PRODUCTS[c]]) for m in MEASURES] + cases
long_label = lambda dimension, name: db.execute(
    "SELECT text FROM texts WHERE kind = 2 AND object = ?", (bound_id("category", dimension, name),)).fetchone()[0]
# Saved under ascending ids, a calculation read first makes streams of its own
# (its references' keys) before the next calculation's saved id is taken: the
# two must not share a serial, which keys the cells.
for ascending in (False, True):
    calculations = os.path.join(work, "calculations.zrx")
    report(bodies, calculations, ascending)
    rc, out, err = run("--cells", calculations)
    check("--cells", rc == 0 and err == "", "exit %d, %r" % (rc, err))
    lines = out.splitlines()
    check("--cells count", len(lines) == len(rows) * len(PRODUCTS), "%d lines" % len(lines))
    for k, line in enumerate(lines[:len(rows) * len(PRODUCTS)]):
        (what, expect), c = rows[k // len(PRODUCTS)], k % len(PRODUCTS)
        fields = line.split("\t")
        check("--cells fields", len(fields) == 3, line)
        if len(fields) != 3:
            continue
        check("--cells column label", fields[1] == long_label("Products", PRODUCTS[c]), line)
        if what in MEASURES:
            check("--cells row label", fields[0] == long_label("Measures", what), line)
        expected = expect(c)
        where = "%s at %s, ids %s: %s" % (what, PRODUCTS[c], "ascending" if ascending else "descending", line)
        if expected is None:
            check(where, fields[2] == "error 3", "division by zero expected")
            continue
        m = re.fullmatch(r"-?\d(\.\d+)?(e[-+]\d+)?|-?\d+(\.\d+)?(e[-+]\d+)?", fields[2])
        check(where, m is not None and abs(float(fields[2]) - expected) <= abs(expected) * 1e-12 + 1e-12,
              "expected %r" % expected)
        # 17 significant digits: the text reads back to the double it was.
        if m:
            check(where + " digits", fields[2] == "%.17g" % float(fields[2]), fields[2])

# The grid of the mode --mode asks for: the rows and columns --axes shows
# unhidden, every pair once.
for args in (["--mode", "reporter"], []):
    rc, out, err = run("--cells", *args, os.path.join(DATA, "reports", "explorer.zrx"))
    check("explorer --cells %s" % args, rc == 0 and err == "", "exit %d, %r" % (rc, err))
    rc, axes, err = run("--axes", *args, os.path.join(DATA, "reports", "explorer.zrx"))
    shown = {axis: [m.group(1) for m in re.finditer(r'^%s \d+ \d+ "(.*)" \d+ 0$' % axis, axes, re.M)]
             for axis in ("row", "col")}
    pairs = [tuple(l.split("\t")[:2]) for l in out.splitlines()]
    check("explorer --cells %s grid" % args, pairs == [(r, c) for r in shown["row"] for c in shown["col"]],
          "%s\n%s" % (out[:400], axes[:400]))

# A calculation saved without one of its operators: its own cells are
# refused with a status, the others evaluate.
broken = os.path.join(work, "broken.zrx")
report(['<Op Code="+">%s%s</Op><Op Code="-"/>' % (ref("Revenue"), ref("Quantity"))], broken)
rc, out, err = run("--cells", broken)
check("--cells broken", rc == 0 and err == "", "%d %r" % (rc, err))
lines = out.splitlines()
check("--cells broken count", len(lines) == (len(MEASURES) + 1) * len(PRODUCTS), out)
for k, line in enumerate(lines):
    m, c = k // len(PRODUCTS), k % len(PRODUCTS)
    got = line.split("\t")[-1]
    if m < len(MEASURES):
        check("--cells broken %s" % MEASURES[m], abs(float(got) - value[MEASURES[m], PRODUCTS[c]]) <= 1e-6, line)
    else:
        check("--cells broken calculation", got == "error 7", line)
# A calculation saved without a label shows its default name: its operands'
# long labels joined by its operator, an operand of another operator in
# brackets, in --axes and --cells alike.
named = os.path.join(work, "named.zrx")
long_measure = lambda name: long_label("Measures", name)
NAMED = [('<Op Code="-">%s%s</Op>' % (ref("Revenue"), ref("Cost")),
          "%s - %s" % (long_measure("Revenue"), long_measure("Cost"))),
         ('<Op Code="/"><Op Code="+">%s%s</Op>%s</Op>' % (ref("Revenue"), ref("Cost"), ref("Quantity")),
          "(%s + %s) / %s" % (long_measure("Revenue"), long_measure("Cost"), long_measure("Quantity"))),
         ('<Op Code="M">%s%s</Op>' % (ref("Revenue"), ref("Cost")),
          "Maximum(%s, %s)" % (long_measure("Revenue"), long_measure("Cost")))]
report([body for body, _ in NAMED], named)
rc, out, err = run("--axes", named)
rows = [m.group(1) for m in re.finditer(r'^row \d+ \d+ "(.*)" \d+ -?\d+$', out, re.M)]
check("default names --axes", rc == 0 and rows[len(MEASURES):] == [name for _, name in NAMED],
      "%d %r %r" % (rc, rows, err))
rc, out, err = run("--cells", named)
rows = [l.split("\t")[0] for l in out.splitlines()][len(MEASURES) * len(PRODUCTS)::len(PRODUCTS)]
check("default names --cells", rc == 0 and rows == [name for _, name in NAMED], "%d %r %r" % (rc, rows, err))
# A form no operator joins into a name (a percent of base, a growth) is named
# by its id and operation, never by an empty label.
unnamed = os.path.join(work, "unnamed.zrx")
report(['<Op Code="p">%s</Op>' % ref("Revenue"), '<Op Code="t">%s</Op>' % ref("Cost")], unnamed)
rc, out, err = run("--axes", unnamed)
rows = [m.group(1) for m in re.finditer(r'^row \d+ \d+ "(.*)" \d+ -?\d+$', out, re.M)][len(MEASURES):]
check("unnamed forms --axes", rc == 0 and len(rows) == 2 and all(re.match(r"T\d+ \(", r) for r in rows),
      "%d %r %r" % (rc, rows, err))
# A report whose cells cannot be evaluated at all: exit 1, the reason,
# nothing on standard output.
lost = os.path.join(work, "lost.zrx")
with open(broken, encoding="cp1252") as f:
    text = f.read()
with open(lost, "w", encoding="cp1252") as f:
    f.write(text.replace('Cube="sales"', 'Cube="no-such-cube"'))
rc, out, err = run("--cells", lost)
check("--cells lost cube", rc == 1 and out == "" and err.startswith("zrbind: %s: " % lost) and "no-such-cube" in err,
      "%d %r %r" % (rc, out, err))

# Neither the places nor the modes read a report cut short (its last end tag
# gone, the text ending inside a tag, a NUL in it): each refuses it as a
# conversion does.
with open(os.path.join(DATA, "reports", "reporter.zrx"), encoding="cp1252") as f:
    whole = f.read()
cuts = {"no last end tag": whole[:whole.rindex("</Document>")],
        "ends inside a tag": whole[:whole.index("<QueryList>") + 6],
        "a NUL inside": whole.replace("</VorquayReport>", "\0</VorquayReport>")}
cut = os.path.join(work, "cut.zrx")
for what, text in cuts.items():
    with open(cut, "w", encoding="cp1252") as f:
        f.write(text)
    for args in ([], ["--queries"], ["--tree", "Products"], ["--axes"], ["--cells"]):
        rc, out, err = run(*args, cut)
        check("cut report, %s, %s" % (what, args), rc == 1 and out == "" and "not a valid zrx report" in err,
              "%d %r %r" % (rc, out[:200], err))

# A report with a hidden layer before the one it keeps as current (its place
# among the displayed layers): --axes names that layer, and --cells shows its
# numbers.
REGIONS = ["Europe", "Americas", "Asia Pacific"]
layered = os.path.join(work, "layered.zrx")
pool = ['<Dimension DimIdx="1" Code="Products"/>', '<Dimension DimIdx="2" Code="Regions"/>',
        '<Dimension DimIdx="4" Code="Measures"/>']
pool += ['<ZRDSID CatId="%d" DimIdx="%d" Code="%s"/>' % (9101 + i, d, n) for i, (d, n) in enumerate(
    [(4, "Revenue"), (4, "Quantity"), (1, "All products")] + [(2, r) for r in REGIONS])]
axis = lambda name, ids, extra="": ('<ReportAxis Identifier="%s"%s><NestGroup><NestLevel/>%s</NestGroup></ReportAxis>'
                                    % (name, extra, "".join('<Category RefId="%d"/>' % i for i in ids)))
with open(layered, "w", encoding="cp1252") as f:
    f.write('<?xml version="1.0"?><Document><VorquayReport><ZRDSConnection Cube="sales"><DataPool>%s</DataPool>'
            '</ZRDSConnection><%s>%s%s%s</%s></VorquayReport></Document>'
            % ("".join(pool), LAYOUT, axis("row", [9101, 9102]), axis("col", [9103]),
               axis("layer", [9104, 9105, 9106], ' CurPos="1"').replace('9104"', '9104" Hidden="1"'), LAYOUT))
rc, axes, err = run("--axes", layered)
check("current layer", rc == 0 and err == "", "%d %r" % (rc, err))
check_axes("current layer", axes, "reporter")
current = re.search(r"^current layer (\d+)$", axes, re.M)
shown = re.search(r'^layer %s \d+ "(.*)" (\d+) 0$' % current.group(1), axes, re.M) if current else None
check("current layer named", shown and shown.group(1) == "Asia Pacific", axes)
rc, out, err = run("--cells", layered)
check("current layer --cells", rc == 0 and err == "", "%d %r" % (rc, err))
if shown:
    region = int(shown.group(2))
    revenue = db.execute("SELECT total(revenue) FROM facts WHERE country IN (WITH RECURSIVE d(id) AS (SELECT ?"
                         " UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1)"
                         " SELECT id FROM d)", (region,)).fetchone()[0]
    cell = out.splitlines()[0].split("\t") if out else []
    check("current layer's cells", len(cell) == 3 and abs(float(cell[2]) - revenue) <= 1e-6 * revenue,
          "%r, cube %r" % (out, revenue))

# A cube is free to name a member with a backslash, TAB, LF or CR: each
# output writes them escaped, so that a label stays one field of one line.
cubes = os.path.join(work, "cubes")
os.mkdir(cubes)
shutil.copy(CUBE, cubes)
odd = {"Revenue": 'Rev\\enue\t"net"', "All products": "All\nproducts", "Asia Pacific": "Asia\rPacific",
       "Quantity sold": "Quantity\t\n"}
copy = sqlite3.connect(os.path.join(cubes, os.path.basename(CUBE)))
for name, text in odd.items():
    copy.execute("UPDATE texts SET text = ? WHERE kind = 2 AND text = ?", (text, name))
copy.commit()
copy.close()
unescape = lambda t: re.sub(r"\\(.)", lambda m: {"\\": "\\", '"': '"', "t": "\t", "n": "\n", "r": "\r"}.get(m.group(1), m.group(0)), t)
env = {"ZRDS_CUBE_PATH": cubes}
rc, out, err = run("--cells", layered, env=env)
check("escaped --cells", rc == 0 and err == "", "%d %r" % (rc, err))
got = [[unescape(f) for f in l.split("\t")] for l in out.split("\n")[:-1]]
check("escaped --cells labels", [g[:2] for g in got] == [[odd["Revenue"], odd["All products"]],
                                                         [odd["Quantity sold"], odd["All products"]]], repr(out))
rc, out, err = run("--axes", layered, env=env)
check("escaped --axes", rc == 0 and err == "", "%d %r" % (rc, err))
labels = [unescape(m.group(1)) for m in re.finditer(r'^\w+ \d+ \d+ "((?:[^"\\]|\\.)*)" \d+ -?\d+$', out, re.M)]
check("escaped --axes labels", labels == [odd["Revenue"], odd["Quantity sold"], odd["All products"], "Europe",
                                          "Americas", odd["Asia Pacific"]], repr(out))
check("--help names the escapes", '\\\\, \\", \\t, \\n or \\r' in run("--help")[1], "")

shutil.rmtree(work)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zrbind: all cases pass")
