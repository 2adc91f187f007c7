"""Decodes the cube cube3d_image_dump exports with PIL. The floor and the two
walls are projected here in double precision from the view the dump wrote
(the fixed-point transform and perspective of the engine, done without its
rounding); inside each face that turns towards the viewer, away from its
edges and from the parts drawn after it, the image shows the wall colour
shaded by that face's share: front 75, top 100, right 50 percent."""
import os
import subprocess
import sys
import tempfile

from PIL import Image

SHADE = {0: 75, 2: 100, 4: 50}
FACES = {0: (0, 1, 2, 3), 2: (3, 2, 6, 7), 4: (1, 5, 6, 2)}
NAMES = {0: "front", 2: "top", 4: "right"}


def read(path):
    values = {}
    for line in open(path):
        key, *rest = line.split()
        values[key] = [float(v) for v in rest]
    return values


def projector(v):
    m = v["matrix"]
    ex, ey, ez = v["eye"]
    cube = [int(c) for c in v["cube"]]
    wall = v["wall"]
    xpan, ypan = v["pan"]
    vl, vt, vr, vb, dl, dt, dr, db = v["map"]
    half = [c >> 1 for c in cube]

    def project(p):
        c = (p[0] + wall[0] - half[0], p[1] + wall[1] - half[1], p[2] - half[2])
        x, y, z = (c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i] + m[9 + i] for i in range(3))
        z = max(z, ez + 400)
        f = ez / (ez - z)
        vx = (x - ex) * f + xpan
        vy = (y - ey) * f + ypan
        return (dl + (vx - vl) * (dr - dl) / (vr - vl), dt + (vy - vt) * (db - dt) / (vb - vt))

    return project


def box(origin, extents):
    (ox, oy, oz), (a, b, c) = origin, extents
    corners = [(0, 0, 0), (a, 0, 0), (a, b, 0), (0, b, 0), (0, 0, c), (a, 0, c), (a, b, c), (0, b, c)]
    return [(ox + x, oy + y, oz + z) for x, y, z in corners]


def inside(point, polygon):
    x, y = point
    sign = 0
    for i in range(len(polygon)):
        (x1, y1), (x2, y2) = polygon[i], polygon[(i + 1) % len(polygon)]
        cross = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)
        if cross:
            if sign and (cross > 0) != (sign > 0):
                return False
            sign = cross
    return True


def edge_distance(point, polygon):
    x, y = point
    best = float("inf")
    for i in range(len(polygon)):
        (x1, y1), (x2, y2) = polygon[i], polygon[(i + 1) % len(polygon)]
        length = ((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5
        if length:
            best = min(best, abs((x2 - x1) * (y1 - y) - (x1 - x) * (y2 - y1)) / length)
    return best


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([program, tmp], check=True)
        v = read(os.path.join(tmp, "expected.txt"))
        with Image.open(os.path.join(tmp, "cube.bmp")) as bmp:
            image = bmp.convert("RGB")
    project = projector(v)
    w, h, d = (int(c) for c in v["cube"])
    lw, fl, bw = (int(c) for c in v["wall"])
    colour = [int(c) for c in v["colour"]]
    # Floor, left wall, back wall, in the order they are painted.
    parts = [("floor", box((-lw, -fl, 0), (w, fl, d))),
             ("left wall", box((-lw, 0, 0), (lw, h - fl, d))),
             ("back wall", box((0, 0, d - bw), (w - lw, h - fl, bw)))]
    painted = []
    for name, corners in parts:
        for face, indices in FACES.items():
            painted.append((name, face, [project(corners[i]) for i in indices]))
    checked = set()
    for k, (name, face, polygon) in enumerate(painted):
        cx = sum(p[0] for p in polygon) / len(polygon)
        cy = sum(p[1] for p in polygon) / len(polygon)
        later = [p for n, _, p in painted[k + 1:] if n != name]
        if edge_distance((cx, cy), polygon) < 3 or any(inside((cx, cy), p) for p in later):
            continue
        want = tuple((SHADE[face] * (c // 100)) >> 8 for c in colour)
        got = image.getpixel((round(cx), round(cy)))
        if got != want:
            failures.append(f"{name} {NAMES[face]} at ({cx:.1f}, {cy:.1f}): {got}, want {want}")
        checked.add((name, face))
    for must in (("floor", 2), ("left wall", 4), ("back wall", 0)):
        if must not in checked:
            failures.append(f"{must[0]} {NAMES[must[1]]} not seen")
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(checked)} faces checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
