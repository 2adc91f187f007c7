"""Decodes the bar chart bar_image_dump exports with PIL: each bar's colour
fills the device box the dry run predicts (its bounding box within one
pixel of it), the major grid lines lie on their predicted rows, the
legend's magenta frame lies at the device box of its detection rectangle
and each legend marker shows its series' colour."""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def bounding_box(image, colour, box):
    left, top, right, bottom = box
    xs, ys = [], []
    for y in range(max(top - 3, 0), min(bottom + 4, image.height)):
        for x in range(max(left - 3, 0), min(right + 4, image.width)):
            if image.getpixel((x, y)) == colour:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        lines = [l.split() for l in open(os.path.join(tmp, "expected.txt"))]
        with Image.open(os.path.join(tmp, "bars.gif")) as gif:
            if gif.size != (640, 480):
                failures.append(f"size {gif.size}")
            image = gif.convert("RGB")
        bars = [l for l in lines if l[0] == "bar"]
        legend = next(tuple(map(int, l[1:])) for l in lines if l[0] == "legend")
        magenta = bounding_box(image, (0xFF, 0, 0xFF), (0, 0, image.width - 1, image.height - 1))
        if magenta is None or any(abs(g - w) > 1 for g, w in zip(magenta, legend)):
            failures.append(f"legend frame {magenta}, want {legend}")
        for m in (l for l in lines if l[0] == "marker"):
            colour = tuple(map(int, m[1:4]))
            box = tuple(map(int, m[4:8]))
            got = bounding_box(image, colour, box)
            if got is None or not (legend[0] < got[0] and got[2] < legend[2] and legend[1] < got[1] and got[3] < legend[3]):
                failures.append(f"legend marker {colour}: {got} not inside {legend}")
        grids = [int(l[1]) for l in lines if l[0] == "grid"]
        frame = next(list(map(int, l[1:])) for l in lines if l[0] == "frame")
        if len(bars) != 12 or not grids:
            failures.append(f"{len(bars)} bars, {len(grids)} grid lines predicted")
        for b in bars:
            colour = tuple(map(int, b[1:4]))
            want = tuple(map(int, b[4:8]))
            got = bounding_box(image, colour, want)
            if got is None or any(abs(g - w) > 1 for g, w in zip(got, want)):
                failures.append(f"bar {colour}: box {got}, want {want}")
        # Grid lines show where no bar covers their row.
        grey = (0xC0, 0xC0, 0xC0)
        boxes = [tuple(map(int, b[4:8])) for b in bars]

        def open_columns(y):
            return [x for x in range(frame[0] + 2, frame[2] - 1)
                    if not any(l - 1 <= x <= r + 1 and t - 1 <= y <= btm + 1 for l, t, r, btm in boxes)]

        checked = 0
        for y in grids:
            columns = open_columns(y)
            if not columns:
                continue
            checked += 1
            grey_count = sum(image.getpixel((x, y)) == grey for x in columns)
            if grey_count < len(columns) * 9 // 10:
                failures.append(f"grid row {y}: {grey_count} of {len(columns)} open pixels grey")
            for off in (-2, 2):
                if any(image.getpixel((x, y + off)) == grey for x in columns):
                    failures.append(f"row {y + off} beside a grid line is grey")
        if checked == 0:
            failures.append("no grid row left uncovered to check")
    for f in failures:
        print(f)
    print(f"{len(bars)} bars, {len(grids)} grid lines, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
