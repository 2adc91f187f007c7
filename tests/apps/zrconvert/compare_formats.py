#!/usr/bin/env python3
"""Compares the cell formats of two ZRX reports after resolving every id.

Ids inside FormatList are the saving program's indexes and the category ids
are those of the saving cube, so two reports are compared by content: each
member's and blank row's Format becomes the content of that format (its atoms'
attributes, its exception uses), each exception definition its attributes
with the driving reference turned into category codes (or the saved
expression it names), each style its atoms. Prints the differences and exits
1 when there are any; a reference to an id the file does not hold is an
error of its own.
"""
import sys
import xml.etree.ElementTree as ET

BUILT_IN_STYLES = {"Default style", "Hidden style", "Bad News", "Good News",
                   "Low Automatic Exceptions", "High Automatic Exceptions"}
REF_KINDS = {"FontRef": "font", "PatternRef": "pattern", "AlignRef": "alignment",
             "NumFormatRef": "numberformat"}


class Broken(Exception):
    pass


def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(element, name):
    return [c for c in element if local(c.tag) == name]


class Report:
    def __init__(self, path):
        self.root = ET.parse(path).getroot()
        self.codes = {}
        self.expressions = {}
        for pool in self.root.iter():
            if local(pool.tag) != "DataPool":
                continue
            for entry in children(pool, "ZRDSID"):
                self.codes[entry.get("CatId")] = (entry.get("DimIdx"), entry.get("Code"))
            for exp in children(pool, "CatExp"):
                self.expressions[exp.get("ExpId")] = exp
        self.list = next((e for e in self.root.iter() if local(e.tag) == "FormatList"), None)
        self.atoms = {}
        self.formats = {}
        self.styles = {}
        self.exceptions = {}
        if self.list is None:
            return
        for atom in children(self.list, "FormatAtom"):
            self.atoms[(atom.get("Type"), atom.get("Id"))] = atom
        for fmt in children(self.list, "Format"):
            self.formats[fmt.get("Id")] = fmt
        for style in children(self.list, "Style"):
            self.styles[style.get("Name")] = style
        for definition in children(self.list, "Exception"):
            self.exceptions[definition.get("Name")] = definition

    def category(self, ref):
        if ref in ("0", None):
            return ref
        if ref not in self.codes:
            raise Broken("category id %s is not in DataPool" % ref)
        return self.codes[ref]

    def expression(self, element):
        parts = [local(element.tag)]
        for key, value in sorted(element.attrib.items()):
            if key == "RefId":
                value = self.reference(value)
            parts.append((key, value))
        parts.append(tuple(self.expression(c) for c in element))
        return tuple(parts)

    def reference(self, text):
        if text.startswith("T"):
            if text not in self.expressions:
                raise Broken("expression %s is not in DataPool" % text)
            return ("expression",) + tuple(self.expression(c) for c in self.expressions[text])
        return tuple(self.category(part) for part in text.split())

    def atom_content(self, element, resolve_measure=True):
        attrs = {k: v for k, v in element.attrib.items() if k != "Id"}
        if resolve_measure and "RefId" in attrs:
            attrs["RefId"] = self.category(attrs["RefId"])
        return (tuple(sorted(attrs.items())),
                tuple(sorted(tuple(sorted(c.attrib.items())) for c in element)))

    def table(self, element):
        refs = []
        for ref in element:
            kind = REF_KINDS.get(local(ref.tag))
            if kind is None:
                continue
            atom = self.atoms.get((kind, ref.get("RefId")))
            if atom is None:
                raise Broken("%s %s names no %s atom" % (local(ref.tag), ref.get("RefId"), kind))
            specifier = ref.get("Specifier")
            if kind == "numberformat":
                specifier = self.category(specifier)
            refs.append((kind, specifier, self.atom_content(atom)))
        return sorted(refs)

    def format_content(self, format_id):
        if format_id is None:
            return None
        fmt = self.formats.get(format_id)
        if fmt is None:
            raise Broken("Format %s is not in FormatList" % format_id)
        uses = sorted((u.get("Name"), self.category(u.get("RefId"))) for u in children(fmt, "ExceptUsed"))
        return (tuple(self.table(fmt)), tuple(uses))

    def exception_content(self, name):
        definition = self.exceptions.get(name)
        if definition is None:
            raise Broken("Exception %s is not in FormatList" % name)
        reference = definition.get("RefId") or definition.get("RefIds")
        ranges = tuple((r.get("Style"), float(r.get("Low", "-1e308")), float(r.get("High", "1e308")))
                       for r in children(definition, "ExceptRange"))
        return (definition.get("ApplyTo", "3"), self.reference(reference) if reference else None, ranges)

    def style_content(self, name):
        style = self.styles[name]
        return (style.get("Shared", "false").lower(), tuple(self.table(style)))

    def members(self):
        """Each category's format (and its blank rows'), by axis and code.

        A switch of mode moves categories between the axes and the pool, so
        a category is named by its code and the axis it belongs to."""
        out = {}
        for axis in self.root.iter():
            if local(axis.tag) != "ReportAxis":
                continue
            for cust in children(axis, "CustSuppressionCat"):
                out[("custom", axis.get("Identifier"))] = self.format_content(cust.get("Format"))
        for holder in self.root.iter():
            for category in children(holder, "Category"):
                name = self.category(category.get("RefId"))
                fmt = self.format_content(category.get("Format"))
                blanks = tuple(self.format_content(b.get("Format")) for b in children(category, "Blank"))
                if fmt is not None or any(blanks):
                    out[name] = (fmt, blanks)
        return out

    def default_format(self):
        default = children(self.list, "DefaultFormat") if self.list is not None else []
        if not default:
            return ()
        out = []
        for child in default[0]:
            content = self.atom_content(child)
            attrs = dict(content[0])
            # Nothing but the type, or the generic number format of type 0:
            # the defaults themselves.
            if len(attrs) < 2 and not content[1]:
                continue
            if attrs == {"Type": "numberformat", "RefId": "0", "Identifier": "Automatic"}:
                continue
            out.append((local(child.tag), content))
        return tuple(sorted(out))

    def used_exceptions(self):
        names = set()
        for fmt in self.formats.values():
            names.update(u.get("Name") for u in children(fmt, "ExceptUsed"))
        return names


def compare(a, b):
    problems = []
    ma, mb = a.members(), b.members()
    for name in sorted(set(ma) | set(mb), key=str):
        left, right = ma.get(name), mb.get(name)
        # A switch of mode drops blank rows and members no axis lists.
        if left is None or right is None:
            continue
        if name[0] != "custom" and (not left[1] or not right[1]):
            left, right = left[0], right[0]
        if left != right:
            problems.append("format of %s differs:\n  %s\n  %s" % (name, left, right))
    if not any(name in mb for name in ma):
        problems.append("no formatted member in common")
    if a.default_format() != b.default_format():
        problems.append("DefaultFormat differs:\n  %s\n  %s" % (a.default_format(), b.default_format()))
    # Every definition a used format names, and every style those name.
    used = {name for name in a.used_exceptions() if name in a.exceptions}
    for name in sorted(used):
        if a.exception_content(name) != b.exception_content(name):
            problems.append("Exception %s differs" % name)
    for name in sorted(b.used_exceptions()):
        b.exception_content(name)
    for name, _ in sorted(a.styles.items()):
        if name not in b.styles:
            problems.append("Style %s is missing" % name)
        elif a.style_content(name) != b.style_content(name):
            problems.append("Style %s differs" % name)
    for name in b.styles:
        if name not in a.styles and name not in BUILT_IN_STYLES:
            problems.append("Style %s appeared" % name)
    return problems


def main():
    if len(sys.argv) != 3:
        print("usage: compare_formats.py A.zrx B.zrx", file=sys.stderr)
        return 2
    try:
        problems = compare(Report(sys.argv[1]), Report(sys.argv[2]))
    except Broken as e:
        problems = ["unresolved: %s" % e]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
