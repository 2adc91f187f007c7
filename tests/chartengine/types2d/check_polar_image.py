"""Decodes the charts polar_image_dump exports with PIL and compares them with
the places the circle, the start angle and the axis scales predict (angles
counter-clockwise from 3 o'clock, the device's y running down): each vertex
of the radar series at the radial maximum has a pixel of the series colour
within one pixel of its predicted rim point and none five pixels further
out; each polar marker is a blob of the series colour centred within one
pixel of the point its angle and logarithmic radius predict; the filled
radar shows its top series and the stacked radar every band inside the
circle."""
import math
import sys
import tempfile

from check_xy_image import blob
from dump_facts import run_dump


def circle_of(facts, chart):
    left, top, right, bottom = facts[chart, "circle"][0]
    return (left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2


def at(circle, degrees, share):
    cx, cy, rx, ry = circle
    t = math.radians(degrees)
    return cx + share * rx * math.cos(t), cy - share * ry * math.sin(t)


def near(image, colour, x, y, reach=1):
    return any(image.getpixel((px, py)) == colour
               for py in range(round(y) - reach, round(y) + reach + 1)
               for px in range(round(x) - reach, round(x) + reach + 1)
               if 0 <= px < image.width and 0 <= py < image.height)


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        facts, images = run_dump(program, tmp, ("radar", "polar", "filled", "stacked"))
        for chart, image in images.items():
            if image.size != (640, 480):
                failures.append(f"{chart}: size {image.size}")

        image, colour = images["radar"], tuple(facts["radar", "colour"][0])
        circle = circle_of(facts, "radar")
        start = facts["radar", "start"][0][0]
        groups = facts["radar", "groups"][0][0]
        low, high, value = (v / 1e6 for v in facts["radar", "radial"][0])
        share = (value - low) / (high - low)
        if abs(share - 1) > 1e-9:
            failures.append(f"radar: the series is not at the maximum ({share})")
        for g in range(groups):
            degrees = start + (g + 0.5) / groups * 360
            x, y = at(circle, degrees, share)
            if not near(image, colour, x, y):
                failures.append(f"radar vertex {g}: no pixel of {colour} within 1 of {(round(x), round(y))}")
            ox, oy = at(circle, degrees, share + 5 / circle[2])
            if near(image, colour, ox, oy, 0):
                failures.append(f"radar vertex {g}: the series reaches beyond the rim at {(round(ox), round(oy))}")

        image, colour = images["polar"], tuple(facts["polar", "colour"][0])
        circle = circle_of(facts, "polar")
        start = facts["polar", "start"][0][0]
        a0, a1 = (v / 1e6 for v in facts["polar", "angular"][0])
        r0, r1 = (v / 1e6 for v in facts["polar", "radial"][0])
        points = facts["polar", "point"]
        if len(points) != 4:
            failures.append(f"polar: {len(points)} points predicted")
        for g, (angle, radius) in enumerate(points):
            degrees = start + (angle / 1e6 - a0) / (a1 - a0) * 360
            share = (math.log10(radius / 1e6) - r0) / (r1 - r0)
            x, y = at(circle, degrees, share)
            box = blob(image, colour, round(x), round(y))
            if box is None:
                failures.append(f"polar point {g}: no pixel of {colour} near {(round(x), round(y))}")
                continue
            bx, by = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
            if abs(bx - x) > 1 or abs(by - y) > 1:
                failures.append(f"polar point {g}: centre {(bx, by)} of {box}, predicted {(x, y)}")

        # The filled series cover each other, the last on top; every stacked
        # band shows.
        for chart, shown in (("filled", [-1]), ("stacked", [0, 1, 2])):
            image = images[chart]
            cx, cy, rx, ry = circle_of(facts, chart)
            for s in shown:
                colour = tuple(facts[chart, "colour"][s])
                inside = sum(1 for y in range(round(cy - ry), round(cy + ry))
                             for x in range(round(cx - rx), round(cx + rx))
                             if image.getpixel((x, y)) == colour)
                if inside < 100:
                    failures.append(f"{chart}: only {inside} pixels of series {s}'s colour {colour}")

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
