"""The driver's catalog and cube lists read from outside: the kst32 list
stream decoded with struct alone (as the stream library documents its
bytes), the text list through drvhost, and a logon whose authentication
libraries are missing, in a process of its own.

usage: list_stream_test.py DRVHOST DRIVER WRITER SALES_CUBE REGISTRY GUARDED_CUBE"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

DRVHOST, DRIVER, WRITER, SALES, REGISTRY, GUARDED = sys.argv[1:7]
FAILURES = []


def check(what, got, want):
    if got != want:
        FAILURES.append(f"{what}: got {got!r}, wanted {want!r}")


def decode(data):
    """Items of a stream: ('m', mark), ('s', text), ('u', n), ('f', flag)."""
    if len(data) < 11 or data[:2] != b"KS":
        raise ValueError("not a stream")
    kind, version, length = struct.unpack_from("<HHI", data, 2)
    if length != len(data):
        raise ValueError(f"length field {length}, {len(data)} bytes")
    items, at = [("kind", kind, version)], 10
    while True:
        tag = data[at]
        at += 1
        if tag == 0:
            if at != len(data):
                raise ValueError("bytes after the end item")
            return items
        if tag == 1:
            items.append(("m", struct.unpack_from("<H", data, at)[0]))
            at += 2
        elif tag in (2, 3):
            (n,) = struct.unpack_from("<H", data, at)
            at += 2
            if at + n > len(data):
                raise ValueError("string past the end")
            items.append(("s", data[at:at + n].decode("cp1252")))
            at += n
        elif tag == 4:
            items.append(("u", struct.unpack_from("<I", data, at)[0]))
            at += 4
        elif tag == 5:
            if data[at] not in (0, 1):
                raise ValueError("flag neither 0 nor 1")
            items.append(("f", data[at]))
            at += 1
        else:
            raise ValueError(f"unknown item {tag}")


def tree(items):
    """The list as nested nodes: (name, kind, flag, children)."""
    it = iter(items[1:])

    def level():
        nodes = []
        for item in it:
            if item == ("m", 4):
                return nodes
            if item != ("m", 2):
                raise ValueError(f"{item} where a node or mark 4 belongs")
            name, kind, flag = next(it), next(it), next(it)
            if name[0] != "s" or kind[0] != "u" or flag[0] != "f":
                raise ValueError("a node is a name, a kind and a flag")
            children = []
            if kind[1] == 2:  # a catalog opens its children
                if next(it) != ("m", 3):
                    raise ValueError("a catalog's children open with mark 3")
                children = level()
            nodes.append((name[1], kind[1], flag[1], children))
        raise ValueError("the list does not close")

    if next(it) != ("m", 3):
        raise ValueError("the list opens with mark 3")
    nodes = level()
    if next(it, None) is not None:
        raise ValueError("items after the list closed")
    return nodes


def written(*nodes):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "list.kst")
        subprocess.run([WRITER, out, *nodes], check=True)
        with open(out, "rb") as f:
            return decode(f.read())


# The trees the writer makes, read back from their bytes alone.
cases = [
    (["east:Sales,Stock", "empty:", "!broken", "west:Sales"],
     [("east", 2, 1, [("Sales", 1, 0, []), ("Stock", 1, 0, [])]),
      ("empty", 2, 0, []),
      ("west", 2, 1, [("Sales", 1, 0, [])])]),
    (["-", "Sales", "Stock"], [("Sales", 1, 0, []), ("Stock", 1, 0, [])]),
    ([], []),
]
for nodes, want in cases:
    items = written(*nodes)
    check(f"kind of {nodes}", items[0], ("kind", 10, 1))
    check(f"tree of {nodes}", tree(items), want)
# A catalog without cubes: flag 0, then its children open and close at once.
items = written("empty:")
check("empty catalog items", items[1:], [("m", 3), ("m", 2), ("s", "empty"), ("u", 2), ("f", 0),
                                         ("m", 3), ("m", 4), ("m", 4)])

work = tempfile.mkdtemp()
try:
    cubes = os.path.join(work, "cubes")
    os.mkdir(cubes)
    for name in ("west", "east"):
        shutil.copy(SALES, os.path.join(cubes, name + ".mdc"))
    # drvhost as its help gives it: nothing scripts the driver's logon
    # dialog, drvhost answers it.
    env = dict(os.environ, ZRDS_CUBE_PATH=cubes)
    for name in ("VQ_HOME", "VQ_DESKGATE_ANSWERS", "DRVHOST_PASSWORD"):
        env.pop(name, None)
    opened = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=east;CUBE=Sales"

    def drvhost(*args, registry=None, user=None, password=None):
        e = dict(env)
        if registry:
            e["VQ_REGISTRY"] = registry
        if password is not None:
            e["DRVHOST_PASSWORD"] = password
        logon = ["-u", user] if user else []
        return subprocess.run([DRVHOST, *logon, DRIVER, opened, *args], env=e, capture_output=True, text=True)

    # The text list of two cube files, in catalog order.
    r = drvhost("cubes", "localhost;MSOLAP")
    check("text list", r.stdout.splitlines()[1:], ["localhost;MSOLAP;CATALOG=east;CUBE=Sales;CATALOG=west;CUBE=Sales;"])
    # The stream of the same folder, after the logon dialog.
    stream = os.path.join(work, "list.kst")
    r = drvhost("cubestream", "oc", "localhost;MSOLAP", stream)
    check("cubestream status", (r.returncode, r.stderr), (0, ""))
    if r.returncode == 0:
        with open(stream, "rb") as f:
            check("stream tree", tree(decode(f.read())),
                  [("east", 2, 1, [("Sales", 1, 0, [])]), ("west", 2, 1, [("Sales", 1, 0, [])])])
    # A catalog that takes only its users: the logon of --user and
    # DRVHOST_PASSWORD answers the dialog; a wrong password is refused with
    # the provider's reason, and the password is never shown.
    shutil.copy(GUARDED, os.path.join(cubes, "guarded.mdc"))
    guarded = "localhost;MSOLAP;CATALOG=guarded"
    r = drvhost("cubestream", "oc", guarded, stream, user="analyst", password="open sesame")
    check("guarded cubestream status", (r.returncode, r.stderr), (0, ""))
    if r.returncode == 0:
        with open(stream, "rb") as f:
            nodes = tree(decode(f.read()))
        check("guarded catalog listed", ("guarded", 2, 1, [("Guarded", 1, 0, [])]) in nodes, True)
    r = drvhost("cubestream", "oc", guarded, stream + "3", user="analyst", password="wrong")
    check("wrong password status", r.returncode, 1)
    check("wrong password reason", "not accepted" in r.stderr, True)
    check("wrong password not shown", "wrong" in r.stderr, False)
    check("no stream for a wrong password", os.path.exists(stream + "3"), False)
    os.remove(os.path.join(cubes, "guarded.mdc"))
    # The authentication libraries configured in an empty folder: the logon
    # fails as their start would, with the bare code 107. The libraries are
    # bound once a process, so this runs in a process of its own.
    empty = os.path.join(work, "nolibs")
    os.mkdir(empty)
    registry = os.path.join(work, "registry.ini")
    with open(REGISTRY) as f, open(registry, "w") as g:
        g.write(f.read())
        g.write("\n[HKEY_LOCAL_MACHINE\\Software\\Halvorn\\qrl1\\Authenticator\\RKT-98b]\npath=" + empty + "\n")
    r = drvhost("cubestream", "oc", "localhost;MSOLAP", stream + "2", registry=registry)
    check("missing libraries status", r.returncode, 1)
    errors = re.findall(r"\(error (\d+)", r.stderr)
    check("missing libraries error", errors, ["107"])
    # A bare code: not explained by the settings key that string 107 holds.
    check("bare 107", any("HALVORN_MISSING" in l for l in errors), False)
    check("no stream written", os.path.exists(stream + "2"), False)
finally:
    shutil.rmtree(work)

for f in FAILURES:
    print("FAIL:", f)
sys.exit(1 if FAILURES else 0)
