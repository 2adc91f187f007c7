"""Decodes the bar chart bar_image_dump exports with PIL: each bar's colour
fills the box worked out here from the plot frame, the fixed value scale,
the gap between groups and the values (its bounding box within one pixel of
it), the major grid lines lie on their predicted rows, the legend's magenta
frame lies at the device box of its detection rectangle and each legend
marker shows its series' colour."""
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


def value(series, group):
    """The dump's values."""
    return 10 + (37 * series + 13 * group) % 50


def bar_boxes(layout, colours, frame):
    """Each bar's device box: the groups share the frame's width equally,
    a gap of the given percent of its slot split around each group's bars,
    which stand side by side; a bar rises from the scale's minimum to its
    value across the frame's height."""
    series, groups, low, high, gap = layout
    left, top, right, bottom = frame
    slot = (right - left) / groups
    width = slot * (1 - gap / 100) / series
    boxes = []
    for s in range(series):
        for g in range(groups):
            x = left + g * slot + (slot - series * width) / 2 + s * width
            y = bottom - (value(s, g) - low) / (high - low) * (bottom - top)
            boxes.append((colours[s], (round(x), round(y), round(x + width), bottom)))
    return boxes


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        lines = [l.split() for l in open(os.path.join(tmp, "expected.txt"))]
        with Image.open(os.path.join(tmp, "bars.gif")) as gif:
            if gif.size != (640, 480):
                failures.append(f"size {gif.size}")
            image = gif.convert("RGB")
        series, groups, low, high, gap = next(l[1:] for l in lines if l[0] == "layout")
        layout = (int(series), int(groups), float(low), float(high), float(gap))
        colours = {int(l[1]): tuple(map(int, l[2:5])) for l in lines if l[0] == "series"}
        frame = next(list(map(int, l[1:])) for l in lines if l[0] == "frame")
        bars = bar_boxes(layout, colours, frame)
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
        if len(bars) != 12 or not grids:
            failures.append(f"{len(bars)} bars, {len(grids)} grid lines predicted")
        for colour, want in bars:
            got = bounding_box(image, colour, want)
            if got is None or any(abs(g - w) > 1 for g, w in zip(got, want)):
                failures.append(f"bar {colour}: box {got}, want {want}")
        # Grid lines show where no bar covers their row.
        grey = (0xC0, 0xC0, 0xC0)
        boxes = [box for _, box in bars]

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
