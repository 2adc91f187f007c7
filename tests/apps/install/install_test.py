#!/usr/bin/env python3
"""cmake --install into a scratch prefix: the four libraries, their public
headers and the hosts land there, and an installed host runs from it alone
(its libraries found through its run path, its data in share/vorquay).
Usage: install_test.py CMAKE BUILD_DIR"""
import os
import subprocess
import sys
import tempfile

CMAKE, BUILD = sys.argv[1], sys.argv[2]
HOSTS = ["zrconvert", "zrbind", "zrchart", "chartexport", "cubeinfo", "drvhost", "olapq", "xpcmd"]
LIBRARIES = ["libzrrcdll.so", "libkx_vzsdk.so", "libzrdsbw32.so", "libzrdsxp32.so"]
HEADERS = ["ReportConverter.h", "kx_vzsdk.h", "ZrdsDriver.h"]
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


with tempfile.TemporaryDirectory() as prefix:
    p = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
    check("cmake --install", p.returncode == 0, p.stdout[-500:] + p.stderr[-500:])
    for host in HOSTS:
        check("host " + host, os.access(os.path.join(prefix, "bin", host), os.X_OK))
    libdir = next((d for d in ("lib", "lib64") if os.path.isdir(os.path.join(prefix, d))), "lib")
    for lib in LIBRARIES:
        check("library " + lib, os.path.isfile(os.path.join(prefix, libdir, lib)))
    for header in HEADERS:
        check("header " + header, os.path.isfile(os.path.join(prefix, "include", "vorquay", header)))
    # Only what ships: no test library, no build tool.
    installed = sorted(os.listdir(os.path.join(prefix, "bin")))
    check("bin holds the hosts only", installed == sorted(HOSTS), installed)
    check("no test library", not any("testing" in f for f in os.listdir(os.path.join(prefix, libdir))))
    check("sample data", os.path.isfile(os.path.join(prefix, "share", "vorquay", "data", "cubes", "sales.mdc")))

    # The installed hosts, run from elsewhere with nothing of the build
    # tree in reach: no VQ_HOME, no library path.
    env = {k: v for k, v in os.environ.items() if k not in ("VQ_HOME", "VQ_REGISTRY", "ZRDS_CUBE_PATH",
                                                              "LD_LIBRARY_PATH")}
    with tempfile.TemporaryDirectory() as work:
        def run(*args):
            return subprocess.run([os.path.join(prefix, "bin", args[0]), *args[1:]], capture_output=True, text=True,
                                  env=env, cwd=work, stdin=subprocess.DEVNULL)
        r = run("cubeinfo", "sales")
        check("installed cubeinfo", r.returncode == 0 and "Dimensions:" in r.stdout, r.stdout[-300:] + r.stderr[-300:])
        report = os.path.join(prefix, "share", "vorquay", "data", "reports", "explorer.zrx")
        r = run("zrconvert", "--mode", "reporter", report, os.path.join(work, "reporter.zrx"))
        check("installed zrconvert", r.returncode == 0 and os.path.isfile(os.path.join(work, "reporter.zrx")),
              r.stderr[-300:])
        table = os.path.join(prefix, "share", "vorquay", "data", "sales_2025.tsv")
        r = run("chartexport", table, os.path.join(work, "sales"))
        check("installed chartexport", r.returncode == 0 and os.path.isfile(os.path.join(work, "sales.gif")),
              r.stderr[-300:])
        r = run("drvhost", "libzrdsbw32.so", "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales", "info")
        check("installed drvhost", r.returncode == 0 and "cube " in r.stdout, r.stdout[-300:] + r.stderr[-300:])
        # The Express sample through the settings the installation wrote.
        r = run("cubeinfo", "sales-express")
        check("installed cubeinfo through the Express driver", r.returncode == 0 and "Dimensions:" in r.stdout,
              r.stdout[-300:] + r.stderr[-300:])
        r = run("drvhost", "libzrdsxp32.so", "Express;Personal Express (local);sales", "info")
        check("installed drvhost through the Express driver", r.returncode == 0 and "cube " in r.stdout,
              r.stdout[-300:] + r.stderr[-300:])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("install: libraries, headers, hosts and data in the prefix; installed hosts run: ok")
