#!/usr/bin/env python3
"""The layering check's declared counts on a tree of its own: an exception
holds at its counts, fails when an include line (of either form) or a symbol
more crosses it (the knot may not grow) and when one fewer does until the
lower figure is written (so that it cannot grow back). Without the folders'
libraries the check says what it needs instead of counting no symbols.

usage: check_layers_test.py CHECK_LAYERS_PY C_COMPILER"""
import os
import subprocess
import sys
import tempfile

CHECK, CC = sys.argv[1], sys.argv[2]
failures = []

RULES = """[uses]
low:
high: low
[exceptions]
low -> high includes=%d symbols=%d
"""


QUOTED = '#include "../high/high.h"\n'


def tree(root, includes, symbols, include=QUOTED):
    """low/ includes high/high.h INCLUDES times (with the line INCLUDE) and
    calls SYMBOLS functions of high/; both compiled into object files listed
    for the check."""
    for d in ("low", "high"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    with open(os.path.join(root, "high", "high.h"), "w") as f:
        f.write("int high0(void);\nint high1(void);\nint high2(void);\n")
    with open(os.path.join(root, "high", "high.c"), "w") as f:
        f.write("".join("int high%d(void) { return %d; }\n" % (i, i) for i in range(3)))
    with open(os.path.join(root, "low", "low.c"), "w") as f:
        f.write(include * includes)
        f.write("int low(void) { return 0%s; }\n" % "".join(" + high%d()" % i for i in range(symbols)))
    lists = []
    for d in ("low", "high"):
        obj = os.path.join(root, d + ".o")
        subprocess.run([CC, "-c", "-I", root, "-I", os.path.join(root, "high"), os.path.join(root, d, d + ".c"), "-o", obj],
                       check=True)
        listing = os.path.join(root, d + ".list")
        with open(listing, "w") as f:
            f.write(obj + "\n")
        lists.append("%s=@%s" % (d, listing))
    return lists


def check(root, declared, found, include=QUOTED):
    rules = os.path.join(root, "layers.txt")
    with open(rules, "w") as f:
        f.write(RULES % declared)
    libs = tree(root, *found, include=include)
    p = subprocess.run([sys.executable, CHECK, root, rules] + libs, capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


# (declared includes, symbols), (found includes, symbols), exit status, what the output says
CASES = [
    ((2, 2), (2, 2), 0, "at their declared counts"),
    ((2, 2), (3, 2), 1, "low -> high: 3 includes, 2 declared: the exception may only shrink"),
    ((2, 2), (2, 3), 1, "low -> high: 3 symbols, 2 declared: the exception may only shrink"),
    ((2, 2), (1, 2), 1, "low -> high: 1 includes, 2 declared: write includes=1 in layers.txt"),
    ((2, 2), (2, 1), 1, "low -> high: 1 symbols, 2 declared: write symbols=1 in layers.txt"),
    ((2, 2), (0, 0), 1, "declared exception no longer needed"),
    ((2, 2), (2, 2), 0, "at their declared counts", "#include <high.h>\n"),
    ((2, 2), (3, 2), 1, "low/low.c:3: #include <high.h>", "#include <high.h>\n"),
    ((2, 2), (3, 2), 1, "low/low.c:1: #include <high/high.h>", " #  include <high/high.h>\n"),
]
for declared, found, status, says, *include in CASES:
    with tempfile.TemporaryDirectory() as root:
        rc, out = check(root, declared, found, *include)
    if rc != status or says not in out:
        failures.append("declared %s, found %s: exit %d, wanted %d and %r:\n%s" % (declared, found, rc, status, says,
                                                                                 out))

# An exception without its counts is refused.
with tempfile.TemporaryDirectory() as root:
    rules = os.path.join(root, "layers.txt")
    with open(rules, "w") as f:
        f.write("[uses]\nlow:\nhigh: low\n[exceptions]\nlow -> high\n")
    p = subprocess.run([sys.executable, CHECK, root, rules], capture_output=True, text=True)
    if p.returncode == 0 or "includes=N symbols=N" not in p.stderr:
        failures.append("an exception without counts: exit %d: %r" % (p.returncode, p.stderr))

# Run alone, without the libraries, it names what it needs.
with tempfile.TemporaryDirectory() as root:
    rules = os.path.join(root, "layers.txt")
    with open(rules, "w") as f:
        f.write(RULES % (2, 2))
    tree(root, 2, 2)
    p = subprocess.run([sys.executable, CHECK, root, rules], capture_output=True, text=True)
    if p.returncode == 0 or "none given for: high, low" not in p.stderr or "write symbols" in p.stdout:
        failures.append("run without libraries: exit %d: %r %r" % (p.returncode, p.stdout, p.stderr))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("layering counts: %d cases ok" % len(CASES))
