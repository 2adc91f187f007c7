#!/usr/bin/env python3
"""What a switch of mode changes in a report, as README's limits tell it,
shown through zrconvert on small reports over the sample cube and checked
against the cube file with Python's sqlite3:

- a governing rank that keeps the top 3 of the 27 products: written with its
  governed products hidden, with code 16 when it ranks again on every
  refresh (the total row, a row like the others in reporter mode, taking one
  of the places), with code 2 when it keeps its ranks (AutoReRank) and so
  keeps the cut of its first ranking; its sort order and the rank index
  written as read, with or without a display currency;
- rows picked by hand from three regions become the children of the first
  one's region in explorer mode; the calculated row and the blank row go, the
  calculation among the measures stays;
- a switch to reporter mode drops the value mode and 80/20 suppression;
- a report holding a 3-D bar chart, or an 80/20 setting, names an element or
  attribute with a leading digit, which xmllint refuses.

Usage: conversion_changes_test.py ZRCONVERT ZRBIND DATA_DIR FIXTURE_DIR ELEMENTS_HEADER"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from conversion_checks import check, elements, finish, layout_element, lintable, local, open_cube, run_zrconvert

ZRCONVERT, ZRBIND, DATA, FIXTURES, ELEMENTS = sys.argv[1:6]
db = open_cube(DATA)
LAYOUT = layout_element(ELEMENTS)


def fixture(name, work, change=None):
    """A fixture report with the layout element named, and the change made."""
    with open(os.path.join(FIXTURES, name + ".zrx"), encoding="utf-8") as f:
        text = f.read().replace("@REPORT_LAYOUT@", LAYOUT)
    if change:
        check(name + " change applies", change[0] in text, change[0])
        text = text.replace(*change)
    path = os.path.join(work, name + ".zrx")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def convert(what, source, dest):
    """zrconvert to the other mode; the written report parsed (digit-led
    names made lintable), or None."""
    if not run_zrconvert(what, [ZRCONVERT, source, dest], dest):
        return None
    with open(dest, encoding="utf-8") as f:
        return ET.fromstring(lintable(f.read()))


def sql_id(name):
    return db.execute("SELECT object FROM texts WHERE kind = 0 AND text = ?", (name,)).fetchone()[0]


def names_of(root):
    """Written id to cube id, through the report's own data pool."""
    return {z.get("CatId"): sql_id(z.get("Code")) for z in elements(root, "ZRDSID")}


def axis(root, identifier):
    return next(a for a in elements(root, "ReportAxis") if a.get("Identifier") == identifier)


def check_ranking(work):
    """The written hide codes of a top-3 cut, by the rank's AutoReRank. The
    conversion ranks once in explorer mode, where the group's total row takes
    no part, and again in reporter mode, where it is a row like the others;
    kept ranks are not made again, and their cut shows the members they rank
    alone, as the written report shows them when loaded."""
    everything = sql_id("All products")
    products = {r[0] for r in db.execute(
        "SELECT c.id FROM categories c JOIN levels l ON l.id = c.level WHERE l.dimension = "
        "(SELECT dimension FROM categories WHERE id = ?) AND l.depth = 3 AND l.status = 0", (everything,))}
    column = db.execute("SELECT column_name FROM fact_columns WHERE object = "
                        "(SELECT dimension FROM categories WHERE id = ?)", (everything,)).fetchone()[0]
    measure = db.execute("SELECT column_name FROM fact_columns WHERE object = ?", (sql_id("Revenue"),)).fetchone()[0]
    values = dict(db.execute("SELECT %s, sum(%s) FROM facts GROUP BY %s" % (column, measure, column)).fetchall())
    check("27 products under All products, all sold", len(products) == 27 and products <= set(values), len(products))

    def top(lines):
        ranked = sorted(lines, key=lambda p: -lines[p])
        return {p: 1 + sum(1 for q in lines if lines[q] > lines[p]) for p in ranked[:3]}

    sold = {p: values[p] for p in products}
    explorer_top = top(sold)
    with_total = dict(sold)
    with_total[everything] = sum(sold.values())
    reporter_top = top(with_total)
    ranking = '<Ranking LastRankID="1" ColRankIndex="1"/>'
    currency = ranking + '<Currency><CurrencyInfo Currency="EUR" RefId="8003"/></Currency>'
    cases = [("re-ranked", None, "16"),
             ("re-ranked, display currency", (ranking, currency), "16"),
             ("kept ranks", ('IsGoverning="true"', 'AutoReRank="false" IsGoverning="true"'), "2")]
    for what, change, governed in cases:
        root = convert("ranking " + what, fixture("ranked_products", work, change),
                       os.path.join(work, "ranked-%s.zrx" % re.sub("[ ,]+", "-", what)))
        if root is None:
            continue
        ids = names_of(root)
        group = next(g for g in elements(axis(root, "row"), "NestGroup"))
        hidden = {ids[c.get("RefId")]: c.get("Hidden") for c in group if local(c.tag) == "Category"}
        lines = products | {everything}
        check(what + ": every product and the total written", set(hidden) == lines, sorted(set(hidden) ^ lines))
        kept = governed == "2"
        shown = set(explorer_top) if kept else reporter_top
        wrong = {p: hidden.get(p) for p in lines if hidden.get(p) != (None if p in shown else governed)}
        check(what + ": wrong hide codes", not wrong, wrong)
        cache = [{ids[i.get("RefId")]: int(i.get("Value")) for i in elements(c, "Item")}
                 for c in elements(root, "RankCache")]
        if kept:
            check(what + ": the kept ranks are SQL's top 3 products", cache == [explorer_top], (cache, explorer_top))
        orders = [r.get("SortOrder") for r in elements(root, "RankInfo")]
        check(what + ": the sort order written as read", orders == ["descending"], orders)
        indexes = [r.get("ColRankIndex") for r in elements(root, "Ranking")]
        check(what + ": the rank index written as read", indexes == ["1"], indexes)


def check_explorer_switch(work):
    """Rows picked from three regions, a calculated row and column, a blank."""
    root = convert("picked regions", fixture("picked_regions", work), os.path.join(work, "picked.zrx"))
    if root is None:
        return
    ids = names_of(root)
    europe = db.execute("SELECT parent FROM relations WHERE child = ? AND rollup = 1",
                        (sql_id("France"),)).fetchone()[0]
    groups = elements(axis(root, "row"), "NestGroup")
    check("one row group, under France's region",
          [ids.get(g.get("RefId")) for g in groups] == [europe], [g.attrib for g in groups])
    listed = subprocess.run([ZRBIND, "--axes", os.path.join(work, "picked.zrx")], capture_output=True, text=True)
    rows = [int(line.split()[-2]) for line in listed.stdout.splitlines() if line.startswith("row ")]
    countries = [r[0] for r in db.execute("SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq",
                                          (europe,))]
    check("rows: the region's countries, then its total", rows == countries + [europe], (rows, listed.stderr))
    pool = elements(root, "CategoryPool")
    calculations = [(c.get("Axis"), c.get("Label")) for p in pool for c in p if c.get("RefId", "").startswith("T")]
    check("the calculated row is dropped, the measures' one kept",
          calculations == [("col", "Revenue less cost")], calculations)
    check("the blank row is dropped", not elements(root, "Blank"))


def check_reporter_settings(work):
    """Percentages and 80/20 suppression do not survive a switch to reporter."""
    source = fixture("explorer_percentages", work)
    reporter = os.path.join(work, "percentages-reporter.zrx")
    back = os.path.join(work, "percentages-back.zrx")
    for what, src, dest in (("to reporter", source, reporter), ("back to explorer", reporter, back)):
        if convert("percentages " + what, src, dest) is None:
            return
        with open(dest, encoding="utf-8") as f:
            text = f.read()
        kept = [k for k in ("ValueMode=", "8020Suppression=") if k in text]
        check("percentages %s: value mode and 80/20 dropped" % what, "<ReportSettings" in text and not kept, kept)


def refused(path):
    return subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode != 0


def check_digit_names(work):
    """Which reports xmllint refuses: those with a 3-D bar chart or 80/20."""
    charts = os.path.join(DATA, "reports", "sales-charts.zrx")
    written = os.path.join(work, "charts-explorer.zrx")
    if convert("3-D bar chart", charts, written) is not None:
        with open(written, encoding="utf-8") as f:
            text = f.read()
        check("3-D bar chart written as <3DBar>", "<3DBar " in text and "<3DPoint " in text)
        check("xmllint refuses the written 3-D bar chart", refused(written))
    check("xmllint refuses the 3-D bar chart sample", refused(charts))
    check("xmllint refuses an 80/20 setting", refused(fixture("explorer_percentages", work)))
    plain = os.path.join(DATA, "reports", "explorer.zrx")
    check("xmllint takes a report without either", not refused(plain))


def main():
    with tempfile.TemporaryDirectory() as work:
        check_ranking(work)
        check_explorer_switch(work)
        check_reporter_settings(work)
        check_digit_names(work)
    finish("ranking, explorer switch, reporter settings and digit-led names as the limits say")


if __name__ == "__main__":
    main()
