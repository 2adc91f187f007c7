#!/usr/bin/env python3
"""The two sample reports through zrconvert to the other mode, back, and
once more: every result passes xmllint, and the saved queries, display
currencies, rank settings, custom suppression and the reporter sample's set
survive each switch. Members are checked against the cube file with Python's
sqlite3. Usage: samples_test.py ZRCONVERT DATA_DIR"""
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

from conversion_checks import check, elements, finish, local, open_cube, run_zrconvert

ZRCONVERT, DATA = sys.argv[1], sys.argv[2]
db = open_cube(DATA)


def cube_id(name):
    return db.execute("SELECT object FROM texts WHERE kind = 0 AND text = ?", (name,)).fetchone()[0]


def children(parent):
    return [r[0] for r in db.execute(
        "SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq", (parent,))]


def convert(report, work):
    """The sample, then four conversions, each to the other mode."""
    files = [os.path.join(DATA, "reports", report + ".zrx")]
    for i in range(1, 5):
        files.append(os.path.join(work, "%s%d.zrx" % (report, i)))
        if not run_zrconvert("%s %d" % (report, i), [ZRCONVERT, files[-2], files[-1]], files[-1]):
            return None
    return files


def dimension_index(name):
    """A dimension's index as results number them: its place in the cube."""
    names = [r[0] for r in db.execute(
        "SELECT t.text FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0 ORDER BY d.seq")]
    return str(names.index(name))


def root_of(dimension):
    return db.execute("SELECT d.root FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0"
                      " WHERE t.text = ?", (dimension,)).fetchone()[0]


def check_common(what, root):
    """What both samples carry and every result keeps."""
    kinds = {local(e.tag): e for q in elements(root, "QueryList") for e in q}
    check(what + " query kinds", set(kinds) == {"ParentageQuery", "FindQuery", "AdvancedSubset", "ValueFilter"},
          sorted(kinds))
    if "ParentageQuery" in kinds:
        check(what + " parentage of Bikes", kinds["ParentageQuery"].get("RefId") == str(cube_id("Bikes")),
              kinds["ParentageQuery"].attrib)
    if "FindQuery" in kinds:
        find = kinds["FindQuery"]
        check(what + " find", (find.get("QueryString"), find.get("SearchDim")) == ("norvik", dimension_index("Products")),
              find.attrib)
    if "AdvancedSubset" in kinds:
        subset = kinds["AdvancedSubset"]
        levels = [l.get("RefId") for l in subset if local(l.tag) == "Level"]
        check(what + " subset", subset.get("ValueFilter") == "0" and subset.get("Dimension") == dimension_index("Regions")
              and levels == [str(db.execute("SELECT l.id FROM levels l JOIN texts t ON t.object = l.id"
                                            " AND t.kind = 0 WHERE t.text = 'Country'").fetchone()[0])],
              "%s %s" % (subset.attrib, levels))
    if "ValueFilter" in kinds:
        f = kinds["ValueFilter"]
        check(what + " value filter", (f.get("Dimension"), f.get("Measure"), f.get("Count")) ==
              (str(cube_id("All regions")), str(cube_id("Revenue")), "3"), f.attrib)
    infos = [i for c in elements(root, "Currency") for i in c if local(i.tag) == "CurrencyInfo"]
    check(what + " currency", len(infos) == 1, [i.attrib for i in infos])
    check(what + " custom suppression", len(elements(root, "CustSuppressionCat")) == 1)
    return infos[0].get("Currency") if infos else None


with tempfile.TemporaryDirectory() as work:
    # Explorer sample: the rank of revenue with its rank settings.
    files = convert("explorer", work)
    for i, path in enumerate(files or []):
        what = "explorer %d" % i
        root = ET.parse(path).getroot()
        if i > 0:
            check(what + " currency EUR", check_common(what, root) == "EUR")
        ranks = elements(root, "RankInfo")
        check(what + " rank", len(ranks) == 1 and ranks[0].get("Label") == "Revenue rank"
              and ranks[0].get("IsGoverning") == "true", [r.attrib for r in ranks])
        expressions = {e.get("ExpId"): e for e in elements(root, "CatExp")}
        holder = [c for c in elements(root, "Category") if any(local(r.tag) == "RankInfo" for r in c)]
        check(what + " rank expression", holder and holder[0].get("RefId") in expressions, expressions.keys())
        check(what + " ranking", [r.get("LastRankID") for r in elements(root, "Ranking")] == ["1"])

    # Reporter sample: the set of Bikes' children at the place the report
    # keeps for it, its extents given to the members it brings.
    files = convert("reporter", work)
    bikes = children(cube_id("Bikes"))
    road = cube_id("Road")
    for i, path in enumerate(files or []):
        if i == 0:
            continue
        what = "reporter %d" % i
        root = ET.parse(path).getroot()
        check(what + " currency JPY", check_common(what, root) == "JPY")
        tall = {int(c.get("RefId")) for c in elements(root, "Category") if c.get("RowExtent") == "20"}
        check(what + " set members", tall == set(bikes) - {road}, "%s != %s" % (tall, set(bikes) - {road}))
        wide = [c.get("ColExtent") for c in elements(root, "Category") if c.get("RefId") == str(road)]
        check(what + " set format entry", wide and set(wide) == {"12"}, wide)
        if i % 2:
            # In explorer mode: one group per dimension, named by its root,
            # and pool entries only for members with settings of their own.
            groups = {a.get("Identifier"): [int(g.get("RefId", 0)) for g in a if local(g.tag) == "NestGroup"]
                      for a in elements(root, "ReportAxis")}
            expect = {"row": [root_of("Products"), root_of("Regions")], "col": [root_of("Measures")],
                      "layer": [root_of("Years")]}
            check(what + " groups", groups == expect, "%s != %s" % (groups, expect))
            plain = [c.attrib for p in elements(root, "CategoryPool") for c in p
                     if not set(c.attrib) - {"RefId", "Axis", "Summary"} and not len(c)]
            check(what + " pool entries", not plain, plain)
        # Explorer results hold no set; a reporter result holds the members
        # themselves and no place is left empty.
        check(what + " no set left", not elements(root, "Set") and
              not [c for c in elements(root, "Category") if c.get("QueryKey")])

finish("zrconvert samples: all cases pass")
