#!/usr/bin/env python3
"""zrchart as a user runs it: the sample chart of each of the nine types
drawn into a BMP that PIL decodes at the asked height and at the width
rounded up to a multiple of 8, with the line it prints checked against the
image; a zero-width size exports nothing and shows no scale; a missing or
damaged template still draws (the program run from a directory of its own,
where the template path points); bad arguments give the usage line and
status 2 (a lone operand names a report: see zrchart_report_test.py).
Usage: zrchart_test.py ZRCHART BUILT_TEMPLATE"""
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from zrchart_lines import TYPES, USAGE, XY_TYPES, check, check_image, failures, usage_error
from zrchart_lines import fields as line_fields

ZRCHART, TEMPLATE = sys.argv[1], sys.argv[2]


def run(*args, program=ZRCHART):
    p = subprocess.run([program, *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def run_all(jobs):
    """Runs (args, program) jobs three at a time; their results in order."""
    with ThreadPoolExecutor(max_workers=3) as pool:
        return list(pool.map(lambda job: run(*job[0], program=job[1]), jobs))


def home_with(root, name, template):
    """A program directory holding the program, the authentication library
    beside it as in the build tree, and the given template (None: none)."""
    home = os.path.join(root, name)
    os.mkdir(home)
    for source in (ZRCHART, os.path.join(os.path.dirname(ZRCHART), "libTrellisAPI.so")):
        if not os.path.exists(source):
            continue
        target = os.path.join(home, os.path.basename(source))
        try:
            os.link(source, target)
        except OSError:
            shutil.copy(source, target)
    if template is not None:
        with open(os.path.join(home, "viru15.vzt"), "wb") as f:
            f.write(template)
    return os.path.join(home, os.path.basename(ZRCHART))


def parse(what, out):
    """The one line's fields, or None."""
    lines = out.splitlines()
    if not check(what, len(lines) == 1, "expected one line, got %r" % out):
        return None
    return line_fields(what, lines[0])


def draw_job(what, tmp, chart_type, size=None, program=ZRCHART):
    out = os.path.join(tmp, "%s.bmp" % what.replace(" ", "_"))
    args = ["--sample", chart_type] + (["--size", "%dx%d" % size] if size else []) + [out]
    return args, program


def check_drawing(what, job, result, chart_type, size=None):
    """Checks one sample drawing that must give an image; its fields."""
    out = job[0][-1]
    rc, stdout, err = result
    if not check(what, rc == 0, "exit %d: %s" % (rc, err)):
        return None
    fields = parse(what, stdout)
    if fields is None:
        return None
    width, height = size or (640, 480)
    check(what, fields["n"] == "1" and fields["type"] == chart_type, "heading %r" % stdout)
    if check(what, fields["image"] is not None and fields["image"][0] == out, "image %s" % (fields["image"],)):
        check_image(what, fields["image"], (width, height))
    # The engine's counts of the sample's ten rows and ten columns.
    check(what, 1 <= fields["rows"] <= 10 and 1 <= fields["cols"] <= 20, "counts %s" % stdout)
    check(what, (fields["range2"] is not None) == (chart_type in XY_TYPES), "range2 %s" % stdout)
    scale = fields["scale"]
    if check(what, scale is not None, "no scale read back: %s" % stdout):
        # A pie has no value axis: the engine's scale record may stay empty.
        check(what, scale[0] < scale[1] or (chart_type == "Pie" and scale[0] <= scale[1]), "scale %s" % (scale,))
    left, top, right, bottom = fields["frame"]
    check(what, -16383 <= left <= right <= 16383 and -16383 <= bottom <= top <= 16383,
          "frame %s" % (fields["frame"],))
    return fields


with tempfile.TemporaryDirectory() as tmp, \
        tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.dirname(ZRCHART))) as homes:
    # The nine types at an odd width, one at the default size. The sample
    # scatter's markers (200 of the engine's 32766 units) need some 400 x 300
    # pixels to cover a whole pixel.
    drawings = [(t, t, (403, 300)) for t in TYPES] + [("default size", "SimpleBar", None)]

    # Run from a program directory of its own, the program finds no template
    # there, or a damaged one: the chart still draws, and each damaged
    # template gives the same image as none at all.
    with open(TEMPLATE, "rb") as f:
        built = f.read()
    templates = [("no template", None), ("template cut in half", built[: len(built) // 2]),
                 ("template header only", built[:256]), ("not a template", b"BM" + bytes(300))]
    programs = {what: home_with(homes, "home%d" % i, content) for i, (what, content) in enumerate(templates)}

    # Bad arguments (a zero-width image among them, which could only be
    # nothing): the reason on stderr, status 2, nothing written.
    out = os.path.join(tmp, "bad.bmp")
    bad = [[], ["--sample"], ["--sample", "Pie"], ["--sample", "pie", out], ["--sample", "Legend", out],
           ["--sample", "Pie", "--size", "100", out], ["--sample", "Pie", "--size", "x100", out],
           ["--sample", "Pie", "--size", "100x", out], ["--sample", "Pie", "--size", "-5x100", out],
           ["--sample", "Pie", "--size", "100x+5", out], ["--sample", "Pie", "--size", "99999x100", out],
           ["--sample", "Pie", "--size", "1e2x100", out], ["--sample", "Pie", out, out + "2"],
           ["--sample", "Pie", "--colour", "red", out], ["--sample", "Pie", "--sample", "3DBar", out],
           ["--sample", "Pie", "--size"], ["--sample", "Clustered", "--size", "0x150", out],
           ["--sample", "Clustered", "--size", "0x0", out]]

    jobs = [draw_job(what, tmp, t, size) for what, t, size in drawings]
    jobs += [draw_job(what, tmp, "3DBar", (160, 120), programs[what]) for what, _ in templates]
    jobs += [(args, ZRCHART) for args in bad]
    jobs.append((["--help"], ZRCHART))
    results = iter(run_all(jobs))
    jobs = iter(jobs)

    for what, t, size in drawings:
        check_drawing(what, next(jobs), next(results), t, size)

    reference = None
    for what, _ in templates:
        fields = check_drawing(what, next(jobs), next(results), "3DBar", (160, 120))
        if fields and fields["image"]:
            with open(fields["image"][0], "rb") as f:
                image = f.read()
            if reference is None:
                reference = image
            else:
                check(what, image == reference, "draws otherwise than without a template")

    for args in bad:
        next(jobs)
        what = "arguments %s" % args
        rc, stdout, err = next(results)
        check(what, rc == 2, "exit %d" % rc)
        check(what, usage_error(err) and stdout == "", "stdout %r stderr %r" % (stdout, err))
    check("bad arguments", not os.path.exists(out), "an image was written")

    next(jobs)
    rc, stdout, _ = next(results)
    check("--help", rc == 0 and stdout.startswith(USAGE), "exit %d: %r" % (rc, stdout))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("zrchart: nine sample charts, zero width, missing and damaged templates, bad arguments: ok")
