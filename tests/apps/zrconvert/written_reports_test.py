#!/usr/bin/env python3
"""What zrconvert writes, zrconvert and xmllint read back: a report declared
in a code page is written with its declaration, one that declared none with
the declaration it always had, and a cube text holding a control character,
which no XML holds, makes the save fail by name with the old file kept.
Usage: written_reports_test.py ZRCONVERT DATA_DIR"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from conversion_checks import check, finish

ZRCONVERT, DATA = sys.argv[1], sys.argv[2]
PLAIN = b'<?xml version="1.0" standalone="yes"?>'
DECLARED = b'<?xml version="1.0" encoding="windows-1252" standalone="yes"?>'


def convert(source, dest, env=None):
    return subprocess.run([ZRCONVERT, source, dest], capture_output=True, env=env)


def xmllint(path):
    return subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(DATA, "reports", "explorer.zrx"), "rb") as f:
        sample = f.read()

    # Declared in a Windows code page, a label holding e-acute as 0xE9:
    # written there, and back, with the declaration and the byte.
    declared = sample.replace(PLAIN, DECLARED, 1).replace(b'Label="Revenue rank"', b'Label="Revenue class\xe9e"', 1)
    check("code-page source", declared.startswith(DECLARED) and b"\xe9" in declared)
    source = os.path.join(work, "declared.zrx")
    with open(source, "wb") as f:
        f.write(declared)
    lint = xmllint(source)
    check("xmllint reads the code-page source", lint.returncode == 0, lint.stderr)
    there, back = os.path.join(work, "there.zrx"), os.path.join(work, "back.zrx")
    for src, dest in ((source, there), (there, back)):
        p = convert(src, dest)
        check("converted " + os.path.basename(dest), p.returncode == 0, "exit %d, %r" % (p.returncode, p.stderr))
        if p.returncode != 0:
            continue
        written = read(dest)
        check(os.path.basename(dest) + " keeps the declaration", written.startswith(DECLARED), written[:80])
        check(os.path.basename(dest) + " keeps the byte", b'Label="Revenue class\xe9e"' in written)
        lint = xmllint(dest)
        check("xmllint reads " + os.path.basename(dest), lint.returncode == 0, lint.stderr)

    # Declared in none: written with the declaration it always had.
    plain = os.path.join(work, "plain.zrx")
    p = convert(os.path.join(DATA, "reports", "explorer.zrx"), plain)
    check("converted the sample", p.returncode == 0, "exit %d, %r" % (p.returncode, p.stderr))
    if p.returncode == 0:
        check("the sample's declaration", read(plain).startswith(PLAIN + b"\n  <Document"), read(plain)[:80])

    # A cube whose measure is named with a control character: the save
    # names the text and keeps the old file.
    cubes = os.path.join(work, "cubes")
    os.mkdir(cubes)
    shutil.copy(os.path.join(DATA, "cubes", "sales.mdc"), cubes)
    db = sqlite3.connect(os.path.join(cubes, "sales.mdc"))
    changed = db.execute("UPDATE texts SET text = replace(text, 'Revenue', 'Rev' || char(1) || 'enue')").rowcount
    db.commit()
    db.close()
    check("the cube names a measure with a control character", changed > 0)
    env = dict(os.environ, ZRDS_CUBE_PATH=cubes)
    dest = os.path.join(work, "control.zrx")
    with open(dest, "wb") as f:
        f.write(b"previous")
    p = convert(os.path.join(DATA, "reports", "set-calculations.zrx"), dest, env)
    err = p.stderr.decode("utf-8", "replace")
    check("a control character fails the save", p.returncode == 6, "exit %d, %r" % (p.returncode, err))
    check("the save names the text",
          ("ZRX Save Error : The file %s was not written: " % dest) in err and '"Rev\\x01enue' in err
          and "holds a control character 0x01, which a report cannot hold." in err, err)
    check("the old file is kept", read(dest) == b"previous")

finish("zrconvert written reports: all cases pass")
