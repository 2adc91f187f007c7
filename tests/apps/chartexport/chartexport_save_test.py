#!/usr/bin/env python3
"""chartexport's images on disk, as a careless host meets them: an output
name that is a symbolic link, a FIFO, a folder or in no folder is refused
with the name and the reason and left alone; a file size limit is reported
as a full disk is, with the old images kept and no temporary file left; when
one image is not written, the message says the other was; a chart file is
refused with its reason as the images are; the sizes printed are those
written, so a FIFO put in an image's place after the save is never opened;
and a carriage return ends a table line only before its line feed. Every run
ends within a time limit, so a wait is a failure.
Usage: chartexport_save_test.py CHARTEXPORT FIXTURE_DIR"""
import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_run import run_host  # noqa: E402

CHARTEXPORT, FIXTURES = sys.argv[1], sys.argv[2]
TABLE = os.path.join(FIXTURES, "missing.tsv")
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))
    return ok


def run(*args, limit=None):
    return run_host([CHARTEXPORT, *args], limit)


def entries(folder):
    return sorted(os.listdir(folder))


def odd(folder, kind):
    """The output name OUT whose OUT.gif is of the kind; the link names a
    file "target" beside it."""
    os.makedirs(folder)
    with open(os.path.join(folder, "target"), "w") as f:
        f.write("the target's own text")
    out = os.path.join(folder, "out")
    if kind == "link":
        os.symlink("target", out + ".gif")
    elif kind == "fifo":
        os.mkfifo(out + ".gif")
    elif kind == "folder":
        os.mkdir(out + ".gif")
    return out


with tempfile.TemporaryDirectory() as tmp:
    # Refused destinations: named with the reason, left as they were.
    for kind, reason in (("link", "a symbolic link"), ("fifo", "a FIFO"), ("folder", "a folder")):
        folder = os.path.join(tmp, kind)
        out = odd(folder, kind)
        rc, stdout, err = run(TABLE, out)
        check(kind, rc == 1 and "chartexport: %s.gif: not written: %s\n" % (out, reason) in err,
              "exit %s: %r" % (rc, err))
        check(kind + " left alone", entries(folder) == ["out.bmp", "out.gif", "target"], entries(folder))
        # The BMP was saved all the same: said, with the GIF left as it was.
        check(kind + " says the other image was written",
              err.endswith("chartexport: %s.bmp: written (%d bytes), but not %s.gif, which is left as it was\n"
                           % (out, os.path.getsize(out + ".bmp"), out)), "%r" % err)
        with open(os.path.join(folder, "target")) as f:
            check(kind + " target", f.read() == "the target's own text")
    missing = os.path.join(tmp, "no folder", "out")
    rc, _, err = run(TABLE, missing)
    check("no such folder", rc == 1 and "chartexport: %s.gif: not written: no such folder\n" % missing in err and
          "chartexport: %s.bmp: not written: no such folder\n" % missing in err and "written (" not in err,
          "exit %s: %r" % (rc, err))

    # A file size limit: the reason, the old images kept, nothing left over.
    folder = os.path.join(tmp, "limited")
    os.makedirs(folder)
    out = os.path.join(folder, "out")
    for ext in (".gif", ".bmp"):
        with open(out + ext, "w") as f:
            f.write("old")
    rc, _, err = run(TABLE, out, limit=2000)
    check("file size limit", rc == 1 and "chartexport: %s.bmp: not written: File too large\n" % out in err,
          "exit %s: %r" % (rc, err))
    check("file size limit keeps the old image", open(out + ".bmp").read() == "old")
    check("file size limit leaves no temporary file", entries(folder) == ["out.bmp", "out.gif"], entries(folder))
    check("file size limit writes neither", "written (" not in err, "%r" % err)
    # A limit the GIF fits and the BMP does not: the GIF has replaced the
    # old one, and the message says so.
    rc, _, err = run(TABLE, out, limit=100000)
    check("a limit only the BMP passes", rc == 1 and err == "chartexport: %s.bmp: not written: File too large\n"
          "chartexport: %s.gif: written (%d bytes), but not %s.bmp, which is left as it was\n"
          % (out, out, os.path.getsize(out + ".gif"), out), "exit %s: %r" % (rc, err))
    check("a limit only the BMP passes keeps the old BMP", open(out + ".bmp").read() == "old")

    # A chart file's save names its reason as the images' do, and nothing
    # else is written.
    for kind, reason in (("link", "a symbolic link"), ("fifo", "a FIFO"), ("folder", "a folder")):
        folder = os.path.join(tmp, "chart-" + kind)
        chart = odd(folder, kind) + ".gif"
        rc, stdout, err = run("--save-chart", chart, TABLE, os.path.join(folder, "image"))
        check("--save-chart into " + kind, rc == 1 and stdout == "" and
              err == "chartexport: %s: not written: %s\n" % (chart, reason), "exit %s: %r" % (rc, err))
        check("--save-chart into " + kind + " writes nothing", entries(folder) == ["out.gif", "target"],
              entries(folder))

    # The sizes printed are those of the files written.
    out = os.path.join(tmp, "sized")
    rc, stdout, err = run(TABLE, out)
    check("sizes", rc == 0 and stdout == "%s.gif: %d bytes\n%s.bmp: %d bytes\n" % (
        out, os.path.getsize(out + ".gif"), out, os.path.getsize(out + ".bmp")), "exit %s: %r %r" % (rc, stdout, err))

    # A FIFO put in the GIF's place once it is saved (while the large BMP is
    # drawn) is not opened for its size.
    folder = os.path.join(tmp, "swapped")
    os.makedirs(folder)
    out = os.path.join(folder, "out")
    fifo = os.path.join(folder, "fifo")
    os.mkfifo(fifo)
    swapped = threading.Event()

    def swap():
        while not swapped.is_set():
            if os.path.exists(out + ".gif"):
                os.replace(fifo, out + ".gif")
                swapped.set()
    watcher = threading.Thread(target=swap, daemon=True)
    watcher.start()
    rc, stdout, err = run("--size", "4000x3000", TABLE, out)
    swapped.set()
    watcher.join()
    check("a FIFO swapped in", rc == 0 and stdout.startswith(out + ".gif: ") and not os.path.exists(fifo),
          "exit %s: %r %r" % (rc, stdout, err))

    # Line ends: LF and CR LF end a line; a CR elsewhere refuses the table
    # with its line rather than cut the line there.
    cases = [
        ("lf", b"\tQ1\tQ2\nA\t1\t2\n", 0, None),
        ("crlf", b"\tQ1\tQ2\r\nA\t1\t2\r\n", 0, None),
        ("cr inside", b"\tQ1\tQ2\nA\t1\t2\rB\t3\t4\n", 1, 2),
        ("cr alone", b"\tQ1\tQ2\rA\t1\t2\r", 1, 1),
        ("cr at the end", b"\tQ1\tQ2\nA\t1\t2\r", 1, 2),
    ]
    for name, text, status, line in cases:
        table = os.path.join(tmp, name.replace(" ", "-") + ".tsv")
        with open(table, "wb") as f:
            f.write(text)
        out = os.path.join(tmp, name.replace(" ", "-"))
        rc, _, err = run(table, out)
        if status == 0:
            check(name, rc == 0, "exit %s: %r" % (rc, err))
        else:
            check(name, rc == 1 and err == "chartexport: %s:%d: a carriage return inside the line "
                  "(a line ends with LF or CR LF)\n" % (table, line), "exit %s: %r" % (rc, err))
            check(name + " writes nothing", not os.path.exists(out + ".gif"))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("chartexport: refused destinations, a file size limit, the image written when the other is not, chart files\n"
      "refused with their reason, sizes written, line ends: ok")
