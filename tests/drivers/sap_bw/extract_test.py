#!/usr/bin/env python3
"""A Canada sub-cube of the sample written through drvhost and the OLE DB for
OLAP driver, then opened by LOCATION and queried: every cell must equal the
sample's Canada cell, worked out here from the sample's file with sqlite3
alone; and the written file holds nothing outside the sub-cube.

Usage: extract_test.py DRVHOST LIBZRDSBW32 SALES_CUBEFILE [--demo]"""
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from query_test import Cube, agrees, drvhost  # noqa: E402

CHOSEN = "[Years],[Products],[Regions].[Canada],[Channels],[Measures].[Revenue],[Measures].[Quantity]"
SALES_OPEN = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"


def tables():
    """Query lists over the local cube; the sample's cells are the same lists
    under Canada."""
    return [
        [["[Years].[2024]", "[Years].[2025]", "[Years].[2025 Q2]", "[Years].[Mar 2024]"],
         ["[Measures].[Revenue]", "[Measures].[Quantity]"]],
        [["[Products].[Bikes]", "[Products].[Parts]", "[Products].[Apparel]", "[Products].[GL-300]"],
         ["[Channels].[Retail]", "[Channels].[Online]", "[Channels].[Wholesale]"], ["[Measures].[Revenue]"]],
        [["[Products.Brands].[Norvik]", "[Products.Brands].[Ostra]"], ["[Measures].[Quantity]"]],
    ]


def main():
    demo = "--demo" in sys.argv
    host, library, sales = [a for a in sys.argv[1:] if a != "--demo"][:3]
    source = Cube(sales)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        local = os.path.join(work, "local")
        os.mkdir(local)
        os.environ["ZRDS_CUBE_PATH"] = local + ":" + os.path.dirname(os.path.abspath(sales))
        path = os.path.join(local, "canada.cub")
        r = subprocess.run([host, library, SALES_OPEN, "extract", path, CHOSEN], capture_output=True, text=True)
        if r.returncode != 0:
            print("FAIL: extract:", r.stdout, r.stderr)
            return 1
        opened = f"OLE DB for OLAP;localhost;MSOLAP;LOCATION={path};CUBE=Sales"
        for lists in tables():
            # The local root of Regions is Canada.
            got, text = drvhost(host, library, opened, lists + [["[Regions]"]])
            want = source.expect(lists + [["[Regions].[Canada]"]])
            if demo:
                print("query " + " ; ".join(", ".join(l) for l in lists) + " ; [Regions]")
                for g, w in zip(got or [], want):
                    print(f"  local cube {g[2]!s:>14}   sample's Canada {w[2]!s:>14}")
                return 0
            if got is None or len(got) != len(want) or not all(agrees(g, w) for g, w in zip(got, want)):
                failures.append(f"{lists}\n  local: {got if got is not None else text}\n  sample: {want}")
        # Nothing outside the sub-cube is in the file.
        db = sqlite3.connect(path)
        db.text_factory = lambda b: b.decode("cp1252")
        regions = {t for (t,) in db.execute(
            "SELECT t.text FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0 "
            "JOIN texts d ON d.object = c.dimension AND d.kind = 0 WHERE d.text = 'Regions'")}
        if regions != {"All regions", "Canada"}:
            failures.append(f"Regions in the file: {sorted(regions)}")
        measures = {t for (t,) in db.execute(
            "SELECT t.text FROM measures m JOIN texts t ON t.object = m.id AND t.kind = 0")}
        if measures != {"Revenue", "Quantity"}:
            failures.append(f"measures in the file: {sorted(measures)}")
        canada = source.named(source.dims["Regions"][0], "Canada")
        rows = db.execute("SELECT count(*), count(DISTINCT country), sum(cost) FROM facts").fetchone()
        want_rows = source.db.execute("SELECT count(*) FROM facts WHERE country = ?", (canada,)).fetchone()[0]
        if rows != (want_rows, 1, 0):
            failures.append(f"facts (rows, countries, cost): {rows}, wanted ({want_rows}, 1, 0)")
        db.close()
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
