#!/usr/bin/env python3
"""Every host as a user meets it: -h and --version, a bad option, a file
that does not exist and a good example on the sample data; the exit status
of each, and that standard error names the program (and the file).
Usage: hosts_test.py BIN_DIR"""
import os
import subprocess
import sys
import tempfile

BIN = sys.argv[1]
DATA = os.path.join(BIN, "data")
VERSION = sys.argv[2]
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def run(host, *args, stdin=subprocess.DEVNULL, text_in=None, env=None):
    environment = {k: v for k, v in os.environ.items() if not k.endswith("_PASSWORD")}
    environment.update(env or {})
    # A run that waits (on a FIFO) ends the test with a timeout.
    p = subprocess.run([os.path.join(BIN, host), *args], capture_output=True, text=True, errors="replace",
                       env=environment, timeout=120,
                       **({"input": text_in} if text_in is not None else {"stdin": stdin}))
    return p.returncode, p.stdout, p.stderr


ODBO = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"

with tempfile.TemporaryDirectory() as tmp:
    missing = os.path.join(tmp, "missing")
    # host: (arguments naming a file that does not exist, its exit status,
    #        the file stderr names; a good example, what its stdout holds)
    hosts = {
        "zrconvert": ([missing + ".zrx", os.path.join(tmp, "out.zrx")], 6, missing + ".zrx",
                      ["--mode", "reporter", os.path.join(DATA, "reports", "explorer.zrx"),
                       os.path.join(tmp, "reporter.zrx")], ""),
        "zrbind": ([missing + ".zrx"], 1, missing + ".zrx",
                   [os.path.join(DATA, "reports", "explorer.zrx")], "category "),
        "zrchart": ([missing + ".zrx", os.path.join(tmp, "charts")], 6, missing + ".zrx",
                    ["--sample", "Clustered", os.path.join(tmp, "clustered.bmp")], "Clustered"),
        "chartexport": ([missing + ".tsv", os.path.join(tmp, "chart")], 1, missing + ".tsv",
                        [os.path.join(DATA, "sales_2025.tsv"), os.path.join(tmp, "sales")], "sales.gif"),
        "cubeinfo": ([missing + ".mdc"], 1, missing + ".mdc", ["sales"], "Dimensions:"),
        "drvhost": ([missing + ".so", ODBO], 1, missing + ".so",
                    ["libzrdsbw32.so", ODBO, "info"], "cube "),
        "olapq": (["--location", missing + ".mdc", "rowset", "CUBES"], 1, missing + ".mdc",
                  ["--catalog", "sales", "rowset", "DIMENSIONS"], "DIMENSION_NAME"),
        "xpcmd": ([missing], 1, missing, ["sales", "FETCH TOTAL(REVENUE CHANNEL) USING <CHANNEL>"], "Retail : "),
    }
    for host, (bad_file, bad_status, named, good, shows) in hosts.items():
        prefix = host + ": "
        rc, out, err = run(host, "-h")
        check(host + " -h", rc == 0 and out.startswith("usage: " + host) and err == "", "exit %d: %r" % (rc, err))
        check(host + " --help", "Exit status" in out and "Example" in out and "VQ_HOME" in out, out)
        rc, out2, _ = run(host, "--help")
        check(host + " --help is -h", rc == 0 and out2 == out, rc)
        rc, out, err = run(host, "--version")
        check(host + " --version", rc == 0 and out == "%s (Vorquay) %s\n" % (host, VERSION), "exit %d: %r" % (rc, out))
        rc, out, err = run(host, "--no-such-option")
        check(host + " bad option", rc == 2 and err.startswith(prefix) and "'--no-such-option'" in err,
              "exit %d: %r" % (rc, err))
        rc, out, err = run(host, "-Z")
        check(host + " bad short option", rc == 2 and err.startswith(prefix) and "'-Z'" in err, "exit %d: %r" % (rc, err))
        # A usage error names the option, never the value given with it.
        for option, says in (("--no-such-password", "unknown option '--no-such-password'"),
                             ("--help", "option '--help' takes no value")):
            rc, out, err = run(host, option + "=hunter2")
            check(host + " " + option + "=VALUE", rc == 2 and err.startswith(prefix) and says in err and
                  "hunter2" not in out + err, "exit %d: %r" % (rc, err))
        rc, out, err = run(host, *bad_file)
        lines = [line for line in err.splitlines() if line]
        check(host + " missing file", rc == bad_status and lines and
              all(line.startswith(prefix) for line in lines) and any(named in line for line in lines),
              "exit %d: %r" % (rc, err))
        rc, out, err = run(host, *good)
        check(host + " example", rc == 0 and shows in out, "exit %d: %r %r" % (rc, out[-300:], err[-300:]))
    check("zrconvert example writes", os.path.isfile(os.path.join(tmp, "reporter.zrx")))

    # A usage error is no failure of the work: nothing written, status 2.
    rc, _, err = run("zrchart", "--size", "0x0", "--sample", "Pie", os.path.join(tmp, "none.bmp"))
    check("zrchart --size 0x0", rc == 2 and "bad size '0x0'" in err and not os.path.exists(
        os.path.join(tmp, "none.bmp")), "exit %d: %r" % (rc, err))
    for host in ("zrconvert", "zrbind", "zrchart", "chartexport", "drvhost", "xpcmd", "olapq"):
        rc, _, err = run(host)
        check(host + " without arguments", rc == 2 and err.startswith(host + ": "), "exit %d: %r" % (rc, err))

    # drvhost: a command works whatever came before it; the password never
    # comes from the command line.
    rc, out, err = run("drvhost", "libzrdsbw32.so", ODBO, "find", "12", "[Products].[Bikes]")
    check("drvhost find first", rc == 0 and "dimension #12" in out, "exit %d: %r %r" % (rc, out, err))
    rc, out, err = run("drvhost", "libzrdsbw32.so", ODBO, "-u", "ann", "-p", "secret", "info")
    check("drvhost -p refused", rc == 2 and "DRVHOST_PASSWORD" in err and "secret" not in err + out,
          "exit %d: %r" % (rc, err))

    # drvhost: a failure's reason on standard error, as every host's, with
    # the open name's password masked as the data server masks its logs.
    for what, args in (("open", [ODBO.replace("CUBE=Sales", "CUBE=Nothing") + ";PWD=hunter2", "info"]),
                       ("command", [ODBO + ";PWD=hunter2", "find", "12", "[Products].[Nothing]"])):
        rc, out, err = run("drvhost", "libzrdsbw32.so", *args)
        check("drvhost failed " + what, rc == 1 and err.startswith("drvhost: ") and "PWD=****" in err and
              "(error " in err and "hunter2" not in out + err and "error" not in out,
              "exit %d: %r %r" % (rc, out, err))
    # A password longer than drvhost holds is refused before anything is
    # opened, from the environment or from standard input; one that fits is
    # taken.
    for where, env, text_in in (("DRVHOST_PASSWORD", {"DRVHOST_PASSWORD": "p" * 256}, None),
                                ("standard input", None, "p" * 256 + "\n")):
        rc, out, err = run("drvhost", "-u", "ann", "libzrdsbw32.so", ODBO, "info", env=env, text_in=text_in)
        check("drvhost password too long in " + where, rc == 2 and "longer than the 255 bytes" in err and
              "connection" not in out and "p" * 100 not in err, "exit %d: %r %r" % (rc, out, err))
        env = {"DRVHOST_PASSWORD": "p" * 255} if env else None
        rc, out, err = run("drvhost", "-u", "ann", "libzrdsbw32.so", ODBO, "info", env=env,
                           text_in=text_in and "p" * 255 + "\n")
        check("drvhost password of 255 bytes in " + where, "longer than" not in err and
              ("connection" in out or "cannot be opened" in err), "exit %d: %r %r" % (rc, out, err))

    # Without the build's settings (a program directory holding none) the
    # Express driver does not start, and drvhost says which setting is missing.
    rc, out, err = run("drvhost", os.path.join(BIN, "libzrdsxp32.so"), "Express;Personal Express (local);sales",
                       "info", env={"VQ_HOME": tmp, "VQ_REGISTRY": os.path.join(tmp, "none.ini")})
    check("drvhost Express without settings", rc == 1 and "did not start: " in err and "PCXWIN" in err,
          "exit %d: %r %r" % (rc, out, err))

    # drvhost: a server's connection text in the cube list is masked; the
    # list stream is saved as every file is: a link, a FIFO or a missing
    # folder in its place is refused with the name and the reason and left
    # alone, a regular file replaced.
    rc, out, err = run("drvhost", "libzrdsbw32.so", ODBO, "cubes", "localhost;MSOLAP;PWD=hunter2")
    check("drvhost cubes", rc == 0 and "localhost;MSOLAP;PWD=****;" in out and "hunter2" not in out + err,
          "exit %d: %r %r" % (rc, out, err))
    answers = os.path.join(tmp, "answers")
    streams = os.path.join(tmp, "streams")
    os.mkdir(streams)
    with open(os.path.join(streams, "target"), "w") as f:
        f.write("target")
    for kind, reason in (("link", "a symbolic link"), ("fifo", "a FIFO"), ("missing", "no such folder"),
                         ("file", None)):
        with open(answers, "w") as f:
            f.write("0\tanyone\tanything\n")  # the logon the list asks for, taken once
        dest = os.path.join(streams, kind)
        if kind == "link":
            os.symlink("target", dest)
        elif kind == "fifo":
            os.mkfifo(dest)
        elif kind == "missing":
            dest = os.path.join(streams, "no folder", "list")
        else:
            with open(dest, "w") as f:
                f.write("old")
        rc, out, err = run("drvhost", "libzrdsbw32.so", ODBO, "cubestream", "oc", "localhost;MSOLAP", dest,
                           env={"VQ_DESKGATE_ANSWERS": answers})
        if reason:
            check("drvhost cubestream to a " + kind, rc == 1 and err == "drvhost: cannot write %s: %s\n" % (dest, reason),
                  "exit %d: %r" % (rc, err))
        else:
            size = os.path.getsize(dest)
            check("drvhost cubestream to a file", rc == 0 and "stream %d bytes\n" % size in out and size > 10,
                  "exit %d: %r %r" % (rc, out, err))
    with open(os.path.join(streams, "target")) as f:
        check("drvhost cubestream leaves the link's target", f.read() == "target")
    check("drvhost cubestream leaves nothing else", sorted(os.listdir(streams)) == ["fifo", "file", "link", "target"],
          os.listdir(streams))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("hosts: help, version, bad options, missing files and examples: ok")
