#!/usr/bin/env python3
"""The test entry points (every function of the test header) are defined by
the test variant of the data-server client and by no library that ships."""
import re
import subprocess
import sys

header, testing, shipped = sys.argv[1], sys.argv[2], sys.argv[3:]


def defined(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


with open(header) as f:
    entries = set(re.findall(r"ZRDS_API\s+[\w\s\*]+?\b(\w+)\s*\(", f.read()))
if not entries:
    sys.exit("no entry point found in " + header)
failed = False
for name in sorted(entries - defined(testing)):
    print(f"{testing}: test entry point {name} missing")
    failed = True
for lib in shipped:
    for name in sorted(entries & defined(lib)):
        print(f"{lib}: ships test entry point {name}")
        failed = True
sys.exit(1 if failed else 0)
