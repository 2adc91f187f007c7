"""Decodes the trend chart trend_image_dump exports with PIL and checks it
against numpy: the linear trend's colour lies within a pixel of the line
numpy fits, halfway between three pairs of markers; the fit results read
through attribute 42 equal numpy.polyfit for a linear and a quadratic fit.
The scrolled chart with precalculated lines must decode."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        markers, colour = {}, None
        for line in open(os.path.join(tmp, "expected.txt")):
            kind, *rest = line.split()
            if kind == "marker":
                markers[int(rest[0])] = (int(rest[1]), int(rest[2]), float(rest[3]))
            elif kind == "colour":
                colour = tuple(map(int, rest))
        with Image.open(os.path.join(tmp, "trends.gif")) as gif:
            image = gif.convert("RGB")
        with Image.open(os.path.join(tmp, "scrolled.gif")) as gif:
            gif.convert("RGB")
        groups = sorted(markers)
        if len(groups) < 6 or colour is None:
            failures.append(f"{len(groups)} markers and colour {colour} predicted")
        else:
            cats = np.array([g + 1.0 for g in groups])
            values = np.array([markers[g][2] for g in groups])
            slope, intercept = np.polyfit(cats, values, 1)
            # Values to device rows through two markers of different values.
            (_, y0, v0), (_, y1, v1) = markers[groups[0]], markers[groups[-1]]
            row = lambda v: y0 + (v - v0) * (y1 - y0) / (v1 - v0)
            for g in (0, 4, 2):
                x = (markers[g][0] + markers[g + 1][0]) // 2
                y = row(slope * (g + 1.5) + intercept)
                near = [image.getpixel((x, int(round(y)) + d)) for d in (-1, 0, 1)]
                if colour not in near:
                    failures.append(f"between groups {g} and {g + 1}: no trend colour about {(x, y)}: {near}")
        points, fits = [], []
        for line in open(os.path.join(tmp, "fits.txt")):
            kind, *rest = line.split()
            if kind == "point":
                points.append(tuple(map(float, rest)))
            else:
                fits.append(list(map(float, rest[1:])))
        x, y = np.array(points).T
        for degree, got in zip((1, 2), fits):
            want = np.polyfit(x, y, degree)
            if len(got) != degree + 2 or not np.allclose(got[:degree + 1], want, rtol=1e-9, atol=1e-12):
                failures.append(f"degree {degree}: fit {got} != numpy {want}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
