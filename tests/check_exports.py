#!/usr/bin/env python3
"""Compare the dynamic symbols a shared library defines with its checked-in list."""
import subprocess
import sys

lib, listfile = sys.argv[1], sys.argv[2]
out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True,
                     capture_output=True, text=True).stdout
defined = set()
for line in out.splitlines():
    parts = line.split()
    if len(parts) >= 3 and parts[1] in "TtDdBbRrWwVviu":
        name = parts[2]
        if name.startswith(("_init", "_fini", "__bss", "_edata", "_end", "__gmon")):
            continue
        defined.add(name)
with open(listfile) as f:
    wanted = {l.strip() for l in f if l.strip() and not l.startswith("#")}
missing, extra = sorted(wanted - defined), sorted(defined - wanted)
for n in missing:
    print("not exported:", n)
for n in extra:
    print("exported but not listed:", n)
sys.exit(1 if missing or extra else 0)
