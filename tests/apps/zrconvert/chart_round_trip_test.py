#!/usr/bin/env python3
"""The chart sample (reporter mode, one chart of each type with settings away
from their defaults) through zrconvert to explorer mode and back, twice.
Every chart element of each result keeps the sample's own attributes, in
order, and its children; only what the view and the graph frame write of a
chart element (their flags, rectangles and display pattern) may differ. A
member map's items name categories by reference id: compared by the
category's name in the file's data pool. Every result passes xmllint, and the
second round trip writes files equal to the first's.
Usage: chart_round_trip_test.py ZRCONVERT DATA_DIR"""
import os
import sys
import tempfile

from conversion_checks import CHARTS, chart_parts, check, finish, local, parse_report, run_zrconvert

ZRCONVERT, DATA = sys.argv[1], sys.argv[2]

def mode(path):
    root = parse_report(path)
    return "explorer" if any(isinstance(e.tag, str) and local(e.tag) == "NestGroup" and e.get("RefId")
                             for e in root.iter()) else "reporter"

def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()

with tempfile.TemporaryDirectory() as work:
    sample = os.path.join(DATA, "reports", "sales-charts.zrx")
    # Each result under the sample's own name in a folder of its own: the
    # title a report carries is its file name.
    steps = ["explorer1", "reporter1", "explorer2", "reporter2"]
    files = [sample]
    for step in steps:
        os.mkdir(os.path.join(work, step))
        files.append(os.path.join(work, step, "sales-charts.zrx"))
        if not run_zrconvert(step, [ZRCONVERT, files[-2], files[-1]], files[-1]):
            finish("")
    check("sample mode", mode(sample) == "reporter")
    for step, path in zip(steps, files[1:]):
        check(step + " mode", mode(path) == step.rstrip("12"))
    expected = chart_parts(sample)
    check("one chart of each type in the sample", sorted(n for n, _, _ in expected) == sorted(CHARTS),
          [n for n, _, _ in expected])
    for step, path in zip(steps, files[1:]):
        got = chart_parts(path)
        check(step + " chart elements", [n for n, _, _ in got] == [n for n, _, _ in expected],
              [n for n, _, _ in got])
        for (name, attributes, kids), (_, got_attributes, got_kids) in zip(expected, got):
            check("%s %s attributes" % (step, name), got_attributes == attributes,
                  "%r != %r" % (got_attributes, attributes))
            check("%s %s children" % (step, name), got_kids == kids,
                  "\n".join(["written:"] + got_kids + ["sample:"] + kids))
    for first, second in (("explorer1", "explorer2"), ("reporter1", "reporter2")):
        check("%s written as %s" % (second, first),
              read_bytes(files[1 + steps.index(first)]) == read_bytes(files[1 + steps.index(second)]))
finish("the chart sample converted there and back twice keeps every chart's settings")
