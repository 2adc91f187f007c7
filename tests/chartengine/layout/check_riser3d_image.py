"""Decodes the charts riser3d_image_dump exports with PIL: each is a
640 x 480 GIF that shows the cube's wall colours and the series' riser
colours, and, auto-fitted, its picture reaches to within a few pixels of
every edge (the fit leaves 100 virtual units, about 2 pixels)."""
import os
import subprocess
import sys
import tempfile

from PIL import Image

EDGE = 6  # pixels: the inset, the matrix's rounding and the edge lines


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        lines = [l.split() for l in open(os.path.join(tmp, "expected.txt"))]
        series = [tuple(map(int, l[1:])) for l in lines if l[0] == "series"]
        walls = [tuple(map(int, l[1:])) for l in lines if l[0] == "wall"]
        charts = [(l[1], l[2]) for l in lines if l[0] == "chart"]
        if len(charts) != 16:
            failures.append(f"{len(charts)} charts, want 16")
        for name, file in charts:
            with Image.open(os.path.join(tmp, file)) as gif:
                if gif.format != "GIF" or gif.size != (640, 480):
                    failures.append(f"{name}: {gif.format} {gif.size}")
                    continue
                image = gif.convert("RGB")
            counts = {}
            for colour in image.getdata():
                counts[colour] = counts.get(colour, 0) + 1
            shown_walls = [w for w in walls if counts.get(w, 0) >= 200]
            if len(shown_walls) < 2:
                failures.append(f"{name}: wall colours {[(w, counts.get(w, 0)) for w in walls]}")
            # Segments, steps, surfaces and walls start at the second series
            # or group, so one series' colour may be missing.
            shown_series = [s for s in series if counts.get(s, 0) >= 50]
            if len(shown_series) < 3:
                failures.append(f"{name}: series colours {[(s, counts.get(s, 0)) for s in series]}")
            box = image.point(lambda v: 255 - v).getbbox()
            if box is None:
                failures.append(f"{name}: blank")
                continue
            left, top, right, bottom = box
            if left > EDGE or top > EDGE or right < 640 - EDGE or bottom < 480 - EDGE:
                failures.append(f"{name}: picture {box} does not fill the page")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
