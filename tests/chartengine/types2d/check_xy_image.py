"""Decodes the charts xy_image_dump exports with PIL and compares them with
the places the axis scales predict: each scatter marker and each bubble is
a blob of the series colour centred within one pixel of its predicted
device point; each bubble's width and height are its predicted diameter
within one pixel; the bubble chart's dividing lines lie on their predicted
row and columns (within one pixel) across the frame; each user line inside the value range is a run of its
colour across the frame on its predicted row (within one pixel), and the
line beyond the range leaves no pixel of its colour."""
import sys
import tempfile
from collections import deque

from dump_facts import report, run_dump


def blob(image, colour, x0, y0, reach=6):
    """Bounding box of the 4-connected region of `colour` nearest (x0, y0)."""
    seeds = [(abs(x - x0) + abs(y - y0), x, y)
             for y in range(max(y0 - reach, 0), min(y0 + reach + 1, image.height))
             for x in range(max(x0 - reach, 0), min(x0 + reach + 1, image.width))
             if image.getpixel((x, y)) == colour]
    if not seeds:
        return None
    _, x, y = min(seeds)
    seen = {(x, y)}
    frontier = deque([(x, y)])
    while frontier:
        x, y = frontier.popleft()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if (0 <= nx < image.width and 0 <= ny < image.height and (nx, ny) not in seen
                    and image.getpixel((nx, ny)) == colour):
                seen.add((nx, ny))
                frontier.append((nx, ny))
    xs = [p[0] for p in seen]
    ys = [p[1] for p in seen]
    return min(xs), min(ys), max(xs), max(ys)


def line_at(image, colour, across, at, first, last):
    """The row (across) or column nearest `at` holding the most pixels of
    `colour` between `first` and `last`, and that count."""
    def count(k):
        pixels = ((x, k) for x in range(first, last + 1)) if across else ((k, y) for y in range(first, last + 1))
        return sum(1 for p in pixels if image.getpixel(p) == colour)
    counts = {k: count(k) for k in range(at - 3, at + 4)
              if 0 <= k < (image.height if across else image.width)}
    best = max(counts, key=lambda k: (counts[k], -abs(k - at)))
    return best, counts[best]


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        facts, images = run_dump(program, tmp, ("scatter", "bubble", "userline"))
        for chart, image in images.items():
            if image.size != (640, 480):
                failures.append(f"{chart}: size {image.size}")

        colour = tuple(facts["scatter", "colour"][0])
        markers = facts["scatter", "marker"]
        if len(markers) != 5:
            failures.append(f"scatter: {len(markers)} markers predicted")
        for g, x, y in markers:
            box = blob(images["scatter"], colour, x, y)
            if box is None:
                failures.append(f"marker {g}: no pixel of {colour} near {(x, y)}")
                continue
            cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
            if abs(cx - x) > 1 or abs(cy - y) > 1:
                failures.append(f"marker {g}: centre {(cx, cy)} of {box}, predicted {(x, y)}")

        colour = tuple(facts["bubble", "colour"][0])
        bubbles = facts["bubble", "bubble"]
        if len(bubbles) != 3:
            failures.append(f"bubble: {len(bubbles)} bubbles predicted")
        diameters = []
        for g, x, y, d in bubbles:
            box = blob(images["bubble"], colour, x, y)
            if box is None:
                failures.append(f"bubble {g}: no pixel of {colour} near {(x, y)}")
                continue
            cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
            w, h = box[2] - box[0], box[3] - box[1]
            diameters.append(d)
            if abs(cx - x) > 1 or abs(cy - y) > 1:
                failures.append(f"bubble {g}: centre {(cx, cy)} of {box}, predicted {(x, y)}")
            if abs(w - d) > 1 or abs(h - d) > 1:
                failures.append(f"bubble {g}: {w} x {h} pixels, predicted diameter {d}")
        if len(diameters) == 3 and not diameters[0] < diameters[2] < diameters[1]:
            failures.append(f"bubble diameters {diameters} not least, middle, greatest")
        dividers = facts["bubble", "divider"]
        if len(dividers) != 3:
            failures.append(f"bubble: {len(dividers)} dividing lines predicted")
        for r, g, b, across, at, first, last in dividers:
            best, count = line_at(images["bubble"], (r, g, b), across, at, first, last)
            if abs(best - at) > 1 or count < 0.9 * (last - first):
                kind = "row" if across else "column"
                failures.append(f"dividing line: {count} pixels on {kind} {best}, predicted {kind} {at}")

        image = images["userline"]
        lines = facts["userline", "line"]
        if len(lines) != 3 or sum(1 for l in lines if l[4] < 0) != 1:
            failures.append(f"userline: {lines} predicted")
        for i, r, g, b, row, left, right in lines:
            c = (r, g, b)
            if row < 0:
                stray = [(x, y) for y in range(image.height) for x in range(image.width)
                         if image.getpixel((x, y)) == c]
                if stray:
                    failures.append(f"user line {i} beyond the axis drawn at {stray[:3]}")
                continue
            best, count = line_at(image, c, True, row, left, right)
            if abs(best - row) > 1 or count < 0.9 * (right - left):
                failures.append(f"user line {i}: {count} pixels on row {best}, predicted row {row}")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
