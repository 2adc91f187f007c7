#!/usr/bin/env python3
"""Reports of calculated members through zrconvert reporter -> explorer ->
reporter -> explorer -> reporter (an explorer report the other way round):
every step exits 0 and writes a report
xmllint takes, and zrbind --cells shows, for each written report, the cells
the report it came from shows switched in memory (zrbind --mode), the
explorer report and the one converted back from it the same cells, and the
second round trip the cells of the first. A calculated member a switch
does not keep is named in a warning of that step, and so is a rank whose
cell showed a number before the step and an error after it. Numbers agree to 1e-12
relative: the server's sums depend on the rows one request holds.

The fixtures are the reports in FIXTURE_DIR, and a chain of CHAIN
calculated members (each the one before plus Road, the last alone on the
rows) the test writes. The SAMPLE reports of SAMPLE_DIR go the same way,
each written file showing the switched view and the second round trip the
cells of the first; a switch may change their layout, so a step need not
show the cells of the step before.
Usage: calculation_round_trip_test.py ZRCONVERT ZRBIND FIXTURE_DIR REPORT_ELEMENTS_H [SAMPLE_DIR SAMPLE...]"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from conversion_checks import check, elements, failures, finish, layout_element, local

ZRCONVERT, ZRBIND, FIXTURES, ELEMENTS = sys.argv[1:5]
SAMPLE_DIR, SAMPLES = (sys.argv[5], sys.argv[6:]) if len(sys.argv) > 5 else (None, [])
LAYOUT = layout_element(ELEMENTS)
# The walk tests take chains to the lengths that overflow a frame per link;
# here a chain goes through the hosts, where each link costs a sanitized
# build far more.
CHAIN = 5000


def chain_report(length):
    """T1 = Road + City, T(k) = T(k-1) + Road, T(length) alone on the rows, the
    two years as columns; the CatExps from the last to the first."""
    road, city = "1039", "1041"
    pool = ['<CatExp ExpId="T%d"><Op Code="+"><Ref RefId="T%d"/><Ref RefId="%s"/></Op></CatExp>' % (k, k - 1, road)
            for k in range(length, 1, -1)]
    pool.append('<CatExp ExpId="T1"><Op Code="+"><Ref RefId="%s"/><Ref RefId="%s"/></Op></CatExp>' % (road, city))
    dimensions = "".join('<Dimension DimIdx="%d" Code="%s"/>' % (i, d)
                         for i, d in enumerate(["Years", "Products", "Regions", "Channels", "Measures"]))
    names = "".join('<ZRDSID CatId="%s" DimIdx="%d" Code="%s"/>' % n for n in [
        (road, 1, "Road"), ("1040", 1, "Mountain"), (city, 1, "City"), ("1042", 1, "Wheels"), ("1043", 1, "Brakes"),
        ("1036", 1, "Bikes"), ("1037", 1, "Parts"), ("1001", 0, "2024"), ("1002", 0, "2025")])
    return ('<?xml version="1.0" standalone="yes"?><Document><VorquayReport><ZRDSConnection Cube="sales">'
            '<DataPool>%s%s%s</DataPool></ZRDSConnection><%s>'
            '<ReportAxis Identifier="row"><NestGroup><Category RefId="T%d"/></NestGroup></ReportAxis>'
            '<ReportAxis Identifier="col"><NestGroup><Category RefId="1001"/><Category RefId="1002"/></NestGroup>'
            '</ReportAxis></%s></VorquayReport></Document>'
            % ("".join(pool), dimensions, names, LAYOUT, length, LAYOUT))


def zrbind(what, *arguments):
    """zrbind's output lines, or None when it failed."""
    # A label keeps the bytes of the report's code page.
    p = subprocess.run([ZRBIND] + list(arguments), capture_output=True, text=True, errors="surrogateescape")
    check(what, p.returncode == 0, "zrbind %s: exit %d, %r" % (" ".join(arguments), p.returncode, p.stderr[-2000:]))
    return p.stdout.splitlines() if p.returncode == 0 else None


def cells(what, path, mode=None):
    """(row, column, value) of every cell zrbind --cells shows; the value a
    float, or the "error N" text."""
    lines = zrbind(what, "--cells", *(["--mode", mode] if mode else []), path)
    if lines is None:
        return None
    out = []
    for line in lines:
        row, column, value = line.split("\t")
        out.append((row, column, value if value.startswith("error") else float(value)))
    return out


def same_value(a, b):
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    return a == b or abs(a - b) <= 1e-12 * max(abs(a), abs(b))


def compare(what, a, b):
    if a is None or b is None:
        return
    for i, (x, y) in enumerate(zip(a, b)):
        if x[:2] != y[:2] or not same_value(x[2], y[2]):
            check(what, False, "cell %d: %r against %r" % (i, x, y))
            return
    check(what, len(a) == len(b), "%d cells against %d" % (len(a), len(b)))


def calculations(path):
    """The calculated members a report places (a Category outside the data
    pool naming a CatExp), each by what it computes: its CatExp with every
    reference to another CatExp replaced by what that one computes. Key: that
    form's digest; value: the RefId the report names it by."""
    with open(path, "rb") as f:
        # Element names may begin with a digit; a code page's bytes are not
        # what this reads.
        text = re.sub(rb"[\x80-\xff]", b"?", re.sub(rb"<(/?)([0-9])", rb"<\1_\2", f.read()))
        root = ET.fromstring(text)
    catexps = {e.get("ExpId"): e for e in elements(root, "CatExp")}
    # A category by its code: a file numbers its categories as it likes.
    codes = {e.get("CatId"): "%s:%s" % (e.get("DimIdx"), e.get("Code")) for e in elements(root, "ZRDSID")}
    digests = {}

    def form(element):
        parts = [local(element.tag)]
        for key, value in sorted(element.attrib.items()):
            if key == "RefId" and value in catexps:
                value = digests.get(value, "?")
            elif key == "RefId":
                value = codes.get(value, value)
            parts.append("%s=%s" % (key, value))
        return "<%s>%s</>" % (" ".join(parts), "".join(form(c) for c in element))

    # Each CatExp after those it refers to, without a frame per reference.
    for start in catexps:
        stack = [start]
        while stack:
            top = stack[-1]
            if top in digests:
                stack.pop()
                continue
            waiting = [r.get("RefId") for r in catexps[top].iter() if local(r.tag) == "Ref" and
                       r.get("RefId") in catexps and r.get("RefId") not in digests and r.get("RefId") not in stack]
            if waiting:
                stack.extend(waiting)
                continue
            digests[top] = hashlib.sha1("".join(form(c) for c in catexps[top]).encode()).hexdigest()
            stack.pop()
    pools = set(id(e) for p in elements(root, "DataPool") for e in p.iter())
    return {digests[c.get("RefId")]: c.get("RefId") for c in elements(root, "Category")
            if id(c) not in pools and c.get("RefId") in digests}


def rank_labels(path):
    """The labels of the ranks a report places (its RankInfo elements)."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", errors="surrogateescape")
    return set(re.findall(r'<RankInfo\b[^>]*\bLabel="([^"]*)"', text))


def check_ranks(what, labels, before, written, warnings):
    """A rank cell that was a number before the step and is an error in the
    written file: its rank is named in the step's warnings."""
    if before is None or written is None:
        return
    was = {(row, column): value for row, column, value in before}
    lost = sorted({label for row, column, value in written for label in labels
                   if label in (row, column) and isinstance(value, str) and
                   not isinstance(was.get((row, column), ""), str) and label not in warnings})
    check(what + ": rank cells turned to errors without a warning", not lost, "%s; warnings: %r" % (lost, warnings))


def ranks_of(labels, shown):
    """The rank cells of a report's cells, with numbers for ranks."""
    return [c for c in shown if labels & {c[0], c[1]} and not isinstance(c[2], str)] if shown else shown


def compare_shared(what, a, b):
    """compare() over the cells whose row and column both show."""
    if a is None or b is None:
        return
    rows = {c[0] for c in a} & {c[0] for c in b}
    columns = {c[1] for c in a} & {c[1] for c in b}
    compare(what, [c for c in a if c[0] in rows and c[1] in columns], [c for c in b if c[0] in rows and c[1] in columns])


def convert(name, work, source, sample=False):
    """The four conversions; each written file checked against the report it
    came from."""
    files, previous, shown = [source], None, []
    # An explorer report goes the other way round.
    first = zrbind(name + ": its mode", "--axes", source)
    modes = ["explorer", "reporter"] if not first or first[0] != "mode explorer" else ["reporter", "explorer"]
    for step, mode in enumerate(modes * 2, 1):
        what = "%s step %d (to %s)" % (name, step, mode)
        dest = os.path.join(work, "%s.%d.zrx" % (name, step))
        p = subprocess.run([ZRCONVERT, "--mode", mode, files[-1], dest], capture_output=True, text=True,
                           errors="surrogateescape")
        check(what, p.returncode == 0, "exit %d, %r" % (p.returncode, p.stderr[-2000:]))
        if p.returncode != 0 or not run_lint(what, dest):
            return
        # The switch in memory, then the written file.
        view = cells(what + ": the switched view", files[-1], mode)
        written = cells(what + ": the written file", dest)
        compare(what + ": the written file shows the switched view", view, written)
        # The rank checks hold the rank fixtures; a sample's ranks rank again
        # at each switch, over the members the mode shows, but no rank of
        # theirs turns into an error without a word either.
        labels = rank_labels(files[-1])
        before = cells(what + ": the report before", files[-1]) if labels else None
        if sample:
            check_ranks(what, labels, before, written, p.stderr)
        elif labels:
            # A rank's cut leaves out the totals explorer mode adds, which
            # take no rank: the rows both modes show, and the same ranks
            # unless a warning says the switch drops them.
            if previous is not None:
                compare_shared(what + ": the same cells as the step before", previous, written)
            if not any(label in p.stderr for label in labels):
                compare(what + ": the same ranks as before", ranks_of(labels, before), ranks_of(labels, written))
            check_ranks(what, labels, before, written, p.stderr)
        elif not sample and previous is not None:
            compare(what + ": the same cells as the step before", previous, written)
        if len(shown) >= 2:
            compare(what + ": the same cells as the round trip before", shown[-2], written)
        # A calculation the step does not keep is named in its warnings.
        before, after = calculations(files[-1]), calculations(dest)
        # Kept: the same calculation, or one of the same id (a save may write
        # a form it reads in another).
        unnamed = sorted(before[c] for c in before if c not in after and before[c] not in after.values() and
                         not re.search(r"\b%s\b" % before[c], p.stderr))
        check(what + ": calculations lost without a warning", not unnamed, "%s; warnings: %r" % (unnamed, p.stderr))
        files.append(dest)
        shown.append(written)
        previous = written


def run_lint(what, dest):
    with open(dest, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lint = subprocess.run(["xmllint", "--noout", "-"], input=text, capture_output=True, text=True)
    check(what + " xmllint", lint.returncode == 0, lint.stderr[-2000:])
    return lint.returncode == 0


def fixture(name, work):
    """A fixture report with the layout element named; its other bytes,
    a code page's among them, as they are."""
    with open(os.path.join(FIXTURES, name), "rb") as f:
        data = f.read().replace(b"@REPORT_LAYOUT@", LAYOUT.encode())
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def main():
    with tempfile.TemporaryDirectory() as work:
        reports = sorted(f for f in os.listdir(FIXTURES) if f.endswith(".zrx"))
        check("fixtures found", reports, FIXTURES)
        chain = os.path.join(work, "chain_%d_alone.zrx" % CHAIN)
        with open(chain, "w", encoding="utf-8") as f:
            f.write(chain_report(CHAIN))
        runs = [(r[:-4], fixture(r, work), False) for r in reports] + [("chain_%d_alone" % CHAIN, chain, False)]
        runs += [(s, os.path.join(SAMPLE_DIR, s + ".zrx"), True) for s in SAMPLES]
        for name, path, sample in runs:
            # Each report's outcome as it comes: a run cut short shows where.
            known = len(failures)
            convert(name, work, path, sample)
            print("%s: %s" % (name, "converted" if len(failures) == known else "FAILED"), flush=True)
    finish("every report converted there and back twice, its cells and calculations kept")


if __name__ == "__main__":
    main()
