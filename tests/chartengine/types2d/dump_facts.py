"""Runs an image dump into a folder and reads back what it wrote: the
facts of expected.txt by (chart, kind), each a list of integer rows, and
each named chart's GIF as an RGB image."""
import os
import subprocess
from collections import defaultdict

from PIL import Image


def run_dump(program, folder, charts):
    subprocess.run([program, folder], check=True)
    facts = defaultdict(list)
    for line in open(os.path.join(folder, "expected.txt")):
        chart, kind, *rest = line.split()
        facts[chart, kind].append(list(map(int, rest)))
    images = {}
    for chart in charts:
        with Image.open(os.path.join(folder, chart + ".gif")) as gif:
            images[chart] = gif.convert("RGB")
    return facts, images


def report(failures):
    """Prints the failures and their count; the check's exit status."""
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0
