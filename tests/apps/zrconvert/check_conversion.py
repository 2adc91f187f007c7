#!/usr/bin/env python3
"""Checks a report written by zrconvert against the cube file, with sqlite3.

  check_conversion.py CUBE LAYOUT ids OUT          ids are the cube's
  check_conversion.py CUBE LAYOUT members SRC OUT  explorer groups rebuilt as the cube says
  check_conversion.py CUBE LAYOUT explorer OUT     one group per dimension, a lean pool
  check_conversion.py CUBE LAYOUT id DIMENSION NAME  prints the category's id

LAYOUT is the name of the report's layout element.

Prints one line per problem and exits 1 when there is any.
"""
import re
import sqlite3
import sys
import xml.etree.ElementTree as ET

LAYOUT = ""  # from the command line


def load(path):
    text = open(path, "rb").read().decode("cp1252")
    # Element and attribute names with a leading digit are the format's
    # own; the parser takes them with a prefix.
    text = re.sub(r"<(/?)([0-9])", r"<\1_\2", text)
    text = re.sub(r"(\s)([0-9][\w.-]*=\")", r"\1_\2", text)
    text = re.sub(r"\sxmlns(:\w+)?=\"[^\"]*\"", "", text)
    return ET.fromstring(text.encode("cp1252"))


class Cube:
    def __init__(self, path):
        self.db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)

    def ids(self, dimension, name):
        return {r[0] for r in self.db.execute(
            "SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0"
            " JOIN texts d ON d.object = c.dimension AND d.kind = 0 WHERE t.text = ? AND d.text = ?",
            (name, dimension))}

    def level_ids(self, dimension, name):
        return {r[0] for r in self.db.execute(
            "SELECT l.id FROM levels l JOIN texts t ON t.object = l.id AND t.kind = 0"
            " JOIN texts d ON d.object = l.dimension AND d.kind = 0 WHERE t.text = ? AND d.text = ?",
            (name, dimension))}

    def is_measures(self, dimension):
        return self.db.execute(
            "SELECT count(*) FROM dimensions m JOIN texts d ON d.object = m.id AND d.kind = 0"
            " WHERE d.text = ? AND (m.status & 2) != 0", (dimension,)).fetchone()[0] > 0

    def measures(self):
        return [r[0] for r in self.db.execute(
            "SELECT r.child FROM relations r JOIN dimensions m ON r.parent = m.root"
            " WHERE (m.status & 2) != 0 AND r.rollup = 1 ORDER BY r.seq")]

    def children(self, parent):
        return [r[0] for r in self.db.execute(
            "SELECT child FROM relations WHERE parent = ? AND rollup = 1 ORDER BY seq", (parent,))]

    def below(self, parent, depth):
        if depth <= 0:
            return [parent]
        return [d for c in self.children(parent) for d in self.below(c, depth - 1)]


class Report:
    def __init__(self, path):
        self.root = load(path)
        self.pool = self.root.find(".//ZRDSConnection/DataPool")
        self.dims = {d.get("DimIdx"): d.get("Code") for d in self.pool.iter("Dimension")} if self.pool is not None else {}
        self.cats = {}
        for z in self.pool.iter("ZRDSID") if self.pool is not None else []:
            self.cats[z.get("CatId")] = (self.dims.get(z.get("DimIdx")), z.get("Code"))
        self.layout = self.root.find(".//" + LAYOUT)

    def axes(self):
        return {a.get("Identifier"): a for a in self.layout.findall("ReportAxis")} if self.layout is not None else {}


def tree(group):
    return [(int(c.get("RefId")), tree(c)) for c in group.findall("Category")]


def check_ids(cube, path):
    r, problems = Report(path), []
    for cat_id, (dimension, name) in r.cats.items():
        if int(cat_id) not in cube.ids(dimension, name):
            problems.append("%s: %s/%s written as %s, the cube has %s" % (path, dimension, name, cat_id, sorted(cube.ids(dimension, name))))
    for level in r.pool.iter("Level") if r.pool is not None else []:
        dimension = r.dims.get(level.get("DimIdx"))
        if int(level.get("LevelId")) not in cube.level_ids(dimension, level.get("Code")):
            problems.append("%s: level %s/%s written as %s" % (path, dimension, level.get("Code"), level.get("LevelId")))
    # Every cube reference of the model names a category of the data pool.
    refs = []
    if r.layout is not None:
        for axis in r.layout.findall("ReportAxis"):
            refs += [g.get("RefId") for g in axis.iter("NestGroup") if g.get("RefId")]
            refs += [c.get("RefId") for c in axis.iter("Category")]
        refs += [c.get("RefId") for c in r.layout.findall("CategoryPool/Category")]
        refs += [c.get("RefId") for c in r.layout.iter("CurrencyInfo")]
    flt = r.root.find(".//ZRDSConnection/Filter")
    if flt is not None and flt.get("RefIds"):
        refs += [i for i in flt.get("RefIds").split(",") if i]
    for ref in refs:
        if ref and ref.isdigit() and ref not in r.cats:
            problems.append("%s: reference %s is not in the data pool" % (path, ref))
    return problems


def predicted(cube, root, distances):
    def build(parent, level):
        step = distances[level] - (distances[level - 1] if level else 0)
        items = []
        for m in cube.below(parent, step):
            items.append((m, build(m, level + 1) + [(m, [])] if level + 1 < len(distances) else []))
        return items
    return build(root, 0) + [(root, [])]


def check_members(cube, src_path, out_path):
    src, out, problems = Report(src_path), Report(out_path), []
    settings = src.layout.find("ReportSettings") if src.layout is not None else None
    suppressed = settings is not None and (settings.get("Suppression") or settings.get("8020Suppression"))
    out_axes = out.axes()
    for ident, axis in src.axes().items():
        # Zero suppression takes members by their values, not the cube's
        # structure: the layers alone are left alone by it.
        if suppressed and ident != "layer":
            continue
        for index, group in enumerate(axis.findall("NestGroup")):
            # Groups that list their members, and groups whose saved id the
            # data pool does not name, are not rebuilt from a known root.
            if group.get("RefId") not in src.cats or group.find("Category") is not None:
                continue
            dimension, name = src.cats[group.get("RefId")]
            roots = cube.ids(dimension, name)
            distances, last = [], 0
            for level in group.findall("NestLevel"):
                last = int(level.get("Distance", last + 1))
                distances.append(last)
            written = out_axes.get(ident)
            groups = written.findall("NestGroup") if written is not None else []
            if index >= len(groups):
                problems.append("%s: axis %s lost group %d" % (out_path, ident, index))
                continue
            # A group of the measures dimension holds every measure, on one
            # level and without a summary, whichever measure it was saved at.
            if cube.is_measures(dimension):
                want = [(m, []) for m in cube.measures()]
            else:
                want = predicted(cube, min(roots), distances)
            got = tree(groups[index])
            if got != want:
                problems.append("%s: axis %s group %d has %s, the cube gives %s" % (out_path, ident, index, got, want))
    return problems


def check_explorer(path):
    r, problems, seen = Report(path), [], {}
    for ident, axis in r.axes().items():
        for group in axis.findall("NestGroup"):
            ref = group.get("RefId")
            if not ref or ref not in r.cats:
                problems.append("%s: a group of axis %s has no RefId of the data pool" % (path, ident))
                continue
            dimension = r.cats[ref][0]
            if dimension in seen:
                problems.append("%s: dimension %s has groups on %s and %s" % (path, dimension, seen[dimension], ident))
            seen[dimension] = ident
    for c in r.layout.findall("CategoryPool/Category") if r.layout is not None else []:
        if not set(c.keys()) - {"RefId", "Axis"}:
            problems.append("%s: pool entry %s holds nothing but defaults" % (path, c.get("RefId")))
    return problems


def main(argv):
    global LAYOUT
    cube, LAYOUT, what = Cube(argv[1]), argv[2], argv[3]
    if what == "ids":
        problems = check_ids(cube, argv[4])
    elif what == "members":
        problems = check_members(cube, argv[4], argv[5])
    elif what == "explorer":
        problems = check_explorer(argv[4])
    elif what == "id":
        ids = sorted(cube.ids(argv[4], argv[5]))
        if len(ids) != 1:
            return 1
        print(ids[0])
        return 0
    else:
        print("unknown check " + what)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
