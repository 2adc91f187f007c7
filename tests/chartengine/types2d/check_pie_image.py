"""Decodes the flat pie pie_image_dump exports with PIL and counts, inside
the pie's predicted device box, the pixels of each slice colour: their
ratio must follow the values (1 : 1 : 2) within 2 percent, and the slices
must fill the box's inscribed disc."""
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        lines = [l.split() for l in open(os.path.join(tmp, "expected.txt"))]
        with Image.open(os.path.join(tmp, "pie.gif")) as gif:
            image = gif.convert("RGB")
    slices = [(tuple(map(int, l[1:4])), float(l[4])) for l in lines if l[0] == "slice"]
    left, top, right, bottom = next(tuple(map(int, l[1:])) for l in lines if l[0] == "box")
    counts = {colour: 0 for colour, _ in slices}
    for y in range(max(top - 1, 0), min(bottom + 2, image.height)):
        for x in range(max(left - 1, 0), min(right + 2, image.width)):
            p = image.getpixel((x, y))
            if p in counts:
                counts[p] += 1
    total_value = sum(v for _, v in slices)
    total_pixels = sum(counts.values())
    disc = math.pi * (right - left) * (bottom - top) / 4
    if total_pixels < 0.95 * disc or total_pixels > 1.05 * disc:
        failures.append(f"{total_pixels} slice pixels in a disc of about {disc:.0f}")
    for colour, value in slices:
        want = value / total_value
        got = counts[colour] / total_pixels if total_pixels else 0
        if abs(got - want) > 0.02 * want:
            failures.append(f"slice {colour}: share {got:.4f}, want {want:.4f}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
