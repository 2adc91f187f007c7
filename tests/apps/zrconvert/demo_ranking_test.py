#!/usr/bin/env python3
"""The demo's ranking step prints the ranks the converted ranking report
shows: its "ranks by revenue" line against the rank column of zrbind --cells
of the file the step wrote (rank order, each rank with its row), and the
report shows at least one rank.
Usage: demo_ranking_test.py STEP_SCRIPT BIN_DIR"""
import os
import re
import subprocess
import sys
import tempfile

from conversion_checks import check, finish

STEP, BIN = sys.argv[1], sys.argv[2]

with tempfile.TemporaryDirectory() as work:
    # The step writes under the build directory it is given: one of our own
    # whose programs are the build's.
    os.symlink(os.path.abspath(BIN), os.path.join(work, "bin"))
    console = os.path.join(work, "console")
    # Descriptor 3 is the demo's console.
    p = subprocess.run(["bash", "-c", 'exec 3>"$0"; exec bash "$1" "$2"', console, STEP, work],
                       env=dict(os.environ, VQ_DEMO_FILES=os.path.join(work, "files")), capture_output=True, text=True)
    check("the step runs", p.returncode == 0, "exit %d, %r" % (p.returncode, p.stderr[-2000:]))
    with open(console) as f:
        said = [l.strip() for l in f if "ranks by revenue:" in l]
    check("the step prints its ranks once", len(said) == 1, said)
    report = os.path.join(work, "demo", "zrconvert", "ranking.zrx")
    with open(report, encoding="utf-8", errors="replace") as f:
        label = re.search(r'<RankInfo [^>]*Label="([^"]*)"', f.read()).group(1)
    cells = subprocess.run([os.path.join(BIN, "zrbind"), "--cells", report], capture_output=True, text=True)
    check("zrbind reads the converted report", cells.returncode == 0, cells.stderr[-2000:])
    shown = sorted((int(v), row) for row, column, v in (l.split("\t") for l in cells.stdout.splitlines())
                   if column == label and re.fullmatch(r"[0-9]+", v))
    check("the converted report shows ranks", shown, cells.stdout)
    expected = "ranks by revenue: " + ", ".join("%d %s" % r for r in shown)
    if said:
        check("the demo's ranks are the report's", said[0] == expected, "%r != %r" % (said[0], expected))

finish("the demo's ranking line is what the converted report shows")
