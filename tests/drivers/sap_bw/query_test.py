#!/usr/bin/env python3
"""Cell queries through drvhost and the OLE DB for OLAP driver, against sums
worked out here from the cube files with sqlite3 alone: a table of queries over
every level of every dimension, measures on axes and in the slicer, the
calculated measures, the other hierarchy, empty cells and a division by zero,
and the cube whose names hold brackets, quotes and semicolons.

Usage: query_test.py DRVHOST LIBZRDSBW32 SALES_CUBEFILE [ESCAPED_CUBEFILE] [--demo]
With --demo one query is printed with the driver's cells next to the sums."""
import itertools
import os
import sqlite3
import subprocess
import sys


def unbracket(part):
    return part[1:-1].replace("]]", "]")


def split_name(name):
    """The bracketed parts of a unique name, "&" kept on a key part."""
    parts, i = [], 0
    while i < len(name):
        key = name[i] == "&"
        if key:
            i += 1
        assert name[i] == "[", name
        j = i + 1
        while True:
            if name[j] == "]" and j + 1 < len(name) and name[j + 1] == "]":
                j += 2
                continue
            if name[j] == "]":
                break
            j += 1
        parts.append(("&" if key else "") + unbracket(name[i:j + 1]))
        i = j + 1
        if i < len(name):
            assert name[i] == ".", name
            i += 1
    return parts


class Cube:
    def __init__(self, path):
        self.db = sqlite3.connect(path)
        self.db.text_factory = lambda b: b.decode("cp1252")
        q = self.db.execute
        self.dims = {t: (d, root) for d, root, t in q(
            "SELECT d.id, d.root, t.text FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0")}
        self.columns = dict(q("SELECT object, column_name FROM fact_columns"))
        self.measures = {t: (m, f, dec) for m, f, dec, t in q(
            "SELECT m.id, m.formula, m.decimals, t.text FROM measures m JOIN texts t ON t.object = m.id AND t.kind = 0"
            " ORDER BY m.seq")}
        self.first_measure = next(iter(self.measures))
        self.measures_dim = q("SELECT id FROM dimensions WHERE status & 2").fetchone()[0]

    def category(self, name):
        """(dimension id, category id) of a unique name, or ("measure", its name)."""
        parts = split_name(name)
        d, root = self.dims[parts[0].split(".")[0]]
        if d == self.measures_dim:
            return "measure", parts[-1]
        if len(parts) == 1:
            if "." in parts[0]:  # a hierarchy: its head below the root
                return d, self.named(d, parts[0].split(".", 1)[1])
            return d, root
        if parts[-1].startswith("&"):
            return d, int(parts[-1][1:])
        return d, self.named(d, parts[-1])

    def named(self, d, text):
        rows = self.db.execute("SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0 "
                               "WHERE c.dimension = ? AND t.text = ? ORDER BY c.id", (d, text)).fetchall()
        return rows[0][0]

    def total(self, measure, filters):
        """The measure over the facts under every (dimension, category) filter;
        None when no fact row is there, "div0" for a division by zero."""
        where, args = [], []
        for d, cat in filters:
            where.append(f"{self.columns[d]} IN (WITH RECURSIVE u(id) AS (SELECT ? UNION "
                         f"SELECT r.child FROM relations r JOIN u ON r.parent = u.id) SELECT id FROM u)")
            args.append(cat)
        stored = [(n, self.columns[m]) for n, (m, f, _) in self.measures.items() if not f]
        sql = "SELECT count(*), " + ", ".join(f"sum({c})" for _, c in stored) + " FROM facts" + (
            " WHERE " + " AND ".join(where) if where else "")
        row = self.db.execute(sql, args).fetchone()
        if row[0] == 0:
            return None
        values = {n: v for (n, _), v in zip(stored, row[1:])}

        def value(name):
            m, formula, _ = self.measures[name]
            if not formula:
                return values[name]
            left, op, right = formula.split(" ", 2)
            a, b = value(left), value(right)
            if a == "div0" or b == "div0":
                return "div0"
            if op == "-":
                return a - b
            return "div0" if b == 0 else a / b

        return value(measure)

    def expect(self, lists):
        """The cells of the lists' cross product: (status, type, value)."""
        cells = []
        for combo in itertools.product(*[[self.category(n) for n in l] for l in lists]):
            measure = self.first_measure
            filters = []
            for d, c in combo:
                if d == "measure":
                    measure = c
                else:
                    filters.append((d, c))
            v = self.total(measure, filters)
            integer = self.measures[measure][2] == 0 and not self.measures[measure][1]
            if v is None:
                cells.append((1, 1, 0, measure))
            elif v == "div0":
                cells.append((8, 0, None, measure))
            else:
                cells.append((1, 1 if integer and v == int(v) else 3, v, measure))
        return cells


def drvhost(host, library, open_name, lists):
    arg = ";".join(",".join(l) for l in lists)
    out = subprocess.run([host, library, open_name, "query", arg], capture_output=True, text=True,
                         encoding="cp1252")
    if out.returncode != 0:
        return None, out.stdout + out.stderr
    cells = []
    for line in out.stdout.splitlines():
        if line.startswith("#"):
            _, status, kind, value = line.split("\t")
            kind = int(kind.split()[1])
            cells.append((int(status.split()[1]), kind,
                          None if value == "-" else int(value) if kind == 1 else float(value)))
    return cells, out.stdout


def agrees(got, want):
    status, kind, value, measure = want
    if (got[0], got[1]) != (status, kind):
        return False
    if kind == 1:
        return got[2] == value
    if kind == 3:
        # Money to the cent; a share to nine digits.
        tolerance = 1e-9 * abs(value) if "%" in measure else 0.005
        return abs(got[2] - value) <= tolerance
    return True


def sales_table(cube):
    dims = [t for t, (d, root) in cube.dims.items() if t != "Measures"]
    table = []
    for t in dims:
        d, root = cube.dims[t]
        level = [root]
        depth = 0
        while level:
            names = [f"[{t}]" if depth == 0 else f"[{t}].[{cube.db.execute('SELECT text FROM texts WHERE object = ? AND kind = 0', (c,)).fetchone()[0].replace(']', ']]')}]"
                     for c in level[:3]]
            slicer = "[Regions].[Europe]" if t != "Regions" else "[Channels].[Retail]"
            table.append([names, ["[Measures].[Revenue]", "[Measures].[Quantity]"], [slicer]])
            level = [c for (c,) in cube.db.execute(
                f"SELECT child FROM relations WHERE rollup = 1 AND parent IN ({','.join('?' * len(level))}) "
                "ORDER BY parent, seq", level)]
            depth += 1
    table += [
        # Measures in the slicer, calculated measures on an axis and in the slicer.
        [["[Years].[2024]", "[Years].[2025]"], ["[Measures].[Margin]"]],
        [["[Products].[Bikes]", "[Products].[Parts]", "[Products].[Apparel]"],
         ["[Measures].[Margin]", "[Measures].[Margin %]", "[Measures].[Cost]"]],
        [["[Channels].[Online]", "[Channels].[Wholesale]"], ["[Measures].[Margin %]"], ["[Years].[2025 Q3]"]],
        # The other hierarchy, its root and its members.
        [["[Products.Brands]", "[Products.Brands].[Norvik]", "[Products.Brands].[Tallis]",
          "[Products.Brands].[Ostra]"], ["[Measures].[Revenue]", "[Measures].[Quantity]"]],
        # Three lists on three axes, a fourth in the slicer.
        [["[Years].[2024]", "[Years].[2025]"], ["[Channels].[Retail]", "[Channels].[Online]"],
         ["[Regions].[France]", "[Regions].[Brazil]", "[Regions].[Japan]"], ["[Measures].[Quantity]"]],
        # Empty cells (Brazil sells nothing online) and a division by zero.
        [["[Regions].[Brazil]"], ["[Channels].[Online]", "[Channels].[Retail]"], ["[Measures].[Quantity]"]],
        [["[Products].[GL-300]"], ["[Measures].[Margin %]", "[Measures].[Revenue]"]],
        # Single lists only: the first that is no measure forms the axis.
        [["[Measures].[Cost]"], ["[Regions].[Japan]"], ["[Products].[Road]"], ["[Channels]"]],
    ]
    return table


def run(host, library, open_name, cube, table, demo):
    failures = 0
    for lists in table:
        want = cube.expect(lists)
        got, text = drvhost(host, library, open_name, lists)
        if demo:
            print("query " + " ; ".join(", ".join(l) for l in lists))
            print(f"  {'cell':>4}  {'driver':>22}  {'sqlite3':>22}")
            for i, (g, w) in enumerate(zip(got or [], want)):
                print(f"  {i:>4}  {str(g[2]) if g[0] == 1 else 'status ' + str(g[0]):>22}  "
                      f"{str(w[2]) if w[0] == 1 else 'status ' + str(w[0]):>22}")
            return 0
        if got is None or len(got) != len(want) or not all(agrees(g, w) for g, w in zip(got, want)):
            print(f"FAIL: {lists}\n  driver: {got if got is not None else text}\n  sqlite3: {want}")
            failures += 1
    return failures


def main():
    demo = "--demo" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--demo"]
    host, library, sales = args[:3]
    escaped = args[3] if len(args) > 3 else None
    folders = [os.path.dirname(os.path.abspath(p)) for p in [sales, escaped] if p]
    os.environ["ZRDS_CUBE_PATH"] = ":".join(dict.fromkeys(folders))
    cube = Cube(sales)
    table = sales_table(cube)
    if demo:
        return run(host, library, "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales", cube,
                   [[["[Years].[2024]", "[Years].[2025]"], ["[Measures].[Revenue]", "[Measures].[Margin %]"],
                     ["[Regions].[Europe]"]]], True)
    failures = run(host, library, "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales", cube, table, False)
    # The SAP BW flavour gives the same cells where its lists intersect.
    failures += run(host, library, "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales", cube, table[:3],
                    False)
    count = len(table) + 3
    if escaped:
        odd = Cube(escaped)
        odd_table = [[["[Odd]]Dim].[Bob's ]]Bar; Grill]", "[Odd]]Dim].[Say \"hi\"]", "[Odd]]Dim].[Plain]",
                       "[Odd]]Dim].&[1004]", "[Odd]]Dim]"], ["[Measures].[Count]"]]]
        failures += run(host, library, "OLE DB for OLAP;localhost;MSOLAP;CATALOG=escaped;CUBE=Odd", odd, odd_table,
                        False)
        count += 1
    print(f"{count - failures} queries agree, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
