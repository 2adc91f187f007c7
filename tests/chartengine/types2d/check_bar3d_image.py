"""Decodes the depth-look bar bar3d_image_dump exports with PIL: the middle
of the front face shows the series colour, the middle of the side face the
colour 25 percent darker and the middle of the top face 40 percent darker,
each darkened in whole hundredths of the 16-bit components."""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def darkened(colour, percent):
    # Each component keeps (c // 100) * (100 - p) of its 16 bits; the image
    # holds the high byte.
    return tuple(((c // 100) * (100 - percent)) >> 8 for c in colour)


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        lines = [l.split() for l in open(os.path.join(tmp, "expected.txt"))]
        with Image.open(os.path.join(tmp, "bar3d.gif")) as gif:
            image = gif.convert("RGB")
    colour = tuple(int(v) for v in next(l for l in lines if l[0] == "colour")[1:])
    boxes = {l[0]: tuple(int(v) for v in l[1:]) for l in lines if l[0] != "colour"}
    for face, percent in (("front", 0), ("side", 25), ("top", 40)):
        left, top, right, bottom = boxes[face]
        if right - left < 4 or bottom - top < 4:
            failures.append(f"{face}: box {boxes[face]} too small to look inside")
            continue
        # The middle of a face's box lies inside the parallelogram.
        middle = ((left + right) // 2, (top + bottom) // 2)
        want = darkened(colour, percent)
        got = image.getpixel(middle)
        if got != want:
            failures.append(f"{face} at {middle}: {got}, want {want}")
    # The faces are not one colour: the darkening shows.
    if len({darkened(colour, p) for p in (0, 25, 40)}) != 3:
        failures.append("the series colour does not darken visibly")
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
