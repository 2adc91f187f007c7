"""What the scripted conversion tests share: the sample cube opened read-only
with Python's sqlite3, the failure list, namespace-free element look-up and
one zrconvert run checked with xmllint."""
import os
import re
import sqlite3
import subprocess
import sys


def open_cube(data):
    return sqlite3.connect("file:%s?mode=ro" % os.path.join(data, "cubes", "sales.mdc"), uri=True)


failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def local(tag):
    return tag.rsplit("}", 1)[-1]


def elements(root, name):
    return [e for e in root.iter() if local(e.tag) == name]


def lintable(text):
    """The report with "_" before element names that start with a digit: the
    format keeps such names (3DBar, 3DStructure, 3DPoint), which XML tools
    refuse."""
    return re.sub(r"<(/?)([0-9])", r"<\1_\2", text)


def run_zrconvert(what, command, dest):
    """Runs zrconvert; True when it succeeded and wrote a file xmllint takes."""
    p = subprocess.run(command, capture_output=True, text=True)
    check(what, p.returncode == 0, "exit %d, %r" % (p.returncode, p.stderr))
    if p.returncode != 0:
        return False
    with open(dest, encoding="utf-8", errors="replace") as f:
        text = lintable(f.read())
    lint = subprocess.run(["xmllint", "--noout", "-"], input=text, capture_output=True, text=True)
    check(what + " xmllint", lint.returncode == 0, lint.stderr)
    return True


def finish(passed):
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(passed)
