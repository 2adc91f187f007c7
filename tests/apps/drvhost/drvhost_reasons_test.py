#!/usr/bin/env python3
"""drvhost as a user meets a cube whose catalog takes only its users (the
guarded test cube: user analyst, password "open sesame"), through the OLE DB
for OLAP driver and the Express driver; an extract whose list does not
resolve; and the password of cubestream's logon, looked for in the memory of
a drvhost that has run its dialog and is still at work.

usage: drvhost_reasons_test.py DRVHOST LIBZRDSBW32 LIBZRDSXP32 SNAPI_DIR PCXWIN_DIR GUARDED_CUBE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

DRVHOST, BW, XP, SNAPI, PCXWIN, GUARDED = sys.argv[1:7]
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))


def run(env, *args, user=None, password=None, text_in=None):
    e = dict(env)
    if password is not None:
        e["DRVHOST_PASSWORD"] = password
    logon = ["-u", user] if user else []
    p = subprocess.run([DRVHOST, *logon, *args], env=e, capture_output=True, text=True, errors="replace",
                       input=text_in if text_in is not None else "", timeout=300)
    return p.returncode, p.stdout, p.stderr


work = tempfile.mkdtemp()
try:
    cubes = os.path.join(work, "cubes")
    os.mkdir(cubes)
    shutil.copy(GUARDED, os.path.join(cubes, "guarded.mdc"))
    env = dict(os.environ, ZRDS_CUBE_PATH=cubes)

    # The OLE DB for OLAP driver: no user, an empty password and a wrong one
    # are each refused with error 146 and the provider's reason, its words as
    # they are and the password given nowhere, in the one line every host's
    # error takes (the driver sets the provider and its reason on lines of
    # their own); the right one opens.
    guarded = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=guarded;CUBE=Guarded"
    refused = ("drvhost: %s: the cube cannot be opened (error 146: Vorquay OLAP provider: the catalog 'guarded' "
               "accepts only its users: the user name or password is not accepted)\n" % guarded)
    for what, user, password in (("no --user", None, None), ("no password", "analyst", ""),
                                 ("a wrong password", "analyst", "wrong-guess")):
        rc, out, err = run(env, BW, guarded, "info", user=user, password=password)
        check("OLE DB for OLAP, " + what, rc == 1 and err == refused and "wrong-guess" not in out,
              "exit %d: %r" % (rc, err))
    rc, out, err = run(env, BW, guarded, "info", user="analyst", password="open sesame")
    check("OLE DB for OLAP, the right password", rc == 0 and "cube Guarded" in out, "exit %d: %r" % (rc, err))

    # The Express driver: the server's reason keeps the words "password of";
    # the open name's password setting is masked, and the command the
    # driver quotes is masked by the driver.
    home = os.path.join(work, "xp")
    os.mkdir(home)
    with open(os.path.join(home, "vorquay.ini"), "w") as f:
        f.write("[Vorquay Server - Express]\nLogfile=%s/xp.log\nSnapiDLLPath=%s\nPCXWIN=%s\n" % (home, SNAPI, PCXWIN))
    open(os.path.join(home, "registry.ini"), "w").close()
    xp_env = dict(env, VQ_HOME=home, VQ_SLEEP_MS="0", VQ_REGISTRY=os.path.join(home, "registry.ini"))
    for what, user, password, name in (
            ("no --user", None, None, "Express;Personal Express (local);guarded"),
            ("a wrong password", "analyst", "wrong-guess", "Express;Personal Express (local);guarded"),
            ("a password setting", None, None, "Express;Personal Express (local);guarded;PWD=hunter2")):
        rc, out, err = run(xp_env, XP, name, "info", user=user, password=password)
        check("Express, " + what, rc == 1 and "Database guarded needs the password of one of its users." in err and
              "password ****" not in err and "wrong-guess" not in out + err and "hunter2" not in out + err and
              len(err.splitlines()) == 1 and err.startswith("drvhost: "), "exit %d: %r" % (rc, err))
        if "PWD=" in name:
            check("Express, the open name's password masked", "guarded;PWD=****: " in err, err)

    # extract with a list it cannot resolve says why in one line, and adds
    # no line of a driver that has nothing to say; nothing is written.
    sales = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
    target = os.path.join(work, "part.cub")
    for what, lists, says in (("an unknown name", "[Products].[Nothing]", "names no category of the cube"),
                              ("two lists", "[Products].[Bikes];[Regions].[Europe]", "not one list of categories")):
        rc, out, err = run(dict(os.environ), BW, sales, "extract", target, lists)
        check("extract, " + what, rc == 1 and len(err.splitlines()) == 1 and err.startswith("drvhost: ") and
              says in err and not os.path.exists(target), "exit %d: %r" % (rc, err))

    # cubestream answers the driver's logon dialog with the logon of --user,
    # its password read from standard input. Once the dialog took it, no copy
    # is left in drvhost (its buffer, a stdio buffer of standard input) nor
    # in the dialog: looked for while drvhost, many commands later, waits on
    # a full pipe to standard output.
    secret = b"Zq7-cubestream-secret"
    args = [DRVHOST, "-u", "analyst", BW, sales, "cubestream", "oc", "localhost;MSOLAP",
            os.path.join(work, "list.kst")] + ["tree", "9"] * 20
    p = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=dict(os.environ))
    p.stdin.write(secret + b"\n")
    p.stdin.close()
    waiting = False
    for _ in range(3000):
        if p.poll() is not None:
            break
        try:
            with open("/proc/%d/syscall" % p.pid) as f:
                call = f.read().split()
        except OSError:
            break
        # write(1, ...) that does not return: the pipe is full.
        if call[:2] == ["1", "0x1"]:
            waiting = True
            break
        time.sleep(0.1)
    check("cubestream waits on its output", waiting, "status %r" % p.poll())
    found, readable = [], False
    if waiting:
        with open("/proc/%d/maps" % p.pid) as maps, open("/proc/%d/mem" % p.pid, "rb", 0) as mem:
            for line in maps:
                m = re.match(r"([0-9a-f]+)-([0-9a-f]+) (\S+)", line)
                start, end = int(m.group(1), 16), int(m.group(2), 16)
                if "r" not in m.group(3) or end - start > 1 << 32:
                    continue
                try:
                    mem.seek(start)
                    data = mem.read(end - start)
                except (OSError, ValueError, OverflowError):
                    continue
                readable = True
                found += ["%#x %s" % (start + hit.start(), line.split()[-1]) for hit in re.finditer(secret, data)]
    check("cubestream's memory read", not waiting or readable)
    check("cubestream keeps no copy of the password", found == [], found)
    p.kill()
    p.stdout.close()
    p.stderr.close()
    p.wait()
finally:
    shutil.rmtree(work)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("drvhost: logon reasons through both drivers, masks, extract's one line and the wiped password: ok")
