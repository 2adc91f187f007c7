"""Decodes the charts line_image_dump exports with PIL. In the mixed chart
the area lies under the bars and the line over them: inside a bar, away
from the line, the bar's colour shows; the area's colour shows where a bar
is missing; the line's markers show over the bars. In the gap chart no line pixel
lies in the column of the missing group, and the line shows between its
neighbours."""
import sys
import tempfile

from dump_facts import report, run_dump


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        facts, images = run_dump(program, tmp, ("mixed", "gap"))
        colour = {(c, v[0]): tuple(v[1:4]) for c in ("mixed", "gap") for v in facts[c, "colour"]}

        mixed = images["mixed"]
        bars = {v[0]: v[1:] for v in facts["mixed", "bar"]}
        markers = {v[0]: v[1:] for v in facts["mixed", "marker"]}
        if sorted(bars) != [0, 1, 3, 4] or len(markers) != 5 or not facts["mixed", "area"]:
            failures.append(f"mixed: {len(bars)} bars, {len(markers)} markers predicted")
        for g, (left, top, right, bottom) in bars.items():
            mx, my = markers.get(g, (None, None))
            # The line runs across the bar at 60..64 of 0..100; the bar ends
            # at 90..95 and the area at 30..35: sample well above the line.
            y = top + (my - top) // 3 if my is not None else top + 2
            x = (left + right) // 2
            if mixed.getpixel((x, y)) != colour["mixed", 1]:
                failures.append(f"bar {g}: pixel {(x, y)} is {mixed.getpixel((x, y))}, not the bar's colour")
            if my is not None and mixed.getpixel((mx, my)) != colour["mixed", 2]:
                failures.append(f"marker {g}: pixel {(mx, my)} is {mixed.getpixel((mx, my))}, not the line's")
            # Below the area's top, inside the bar, the bar still shows.
            yb = bottom - 3
            if mixed.getpixel((x, yb)) != colour["mixed", 1]:
                failures.append(f"bar {g} low: pixel {(x, yb)} is {mixed.getpixel((x, yb))}")
        frame = facts["mixed", "frame"][0] if facts["mixed", "frame"] else None
        if 2 in markers and frame is not None:
            x, y = markers[2][0], frame[3] - 3
            if mixed.getpixel((x, y)) != colour["mixed", 0]:
                failures.append(f"no bar at group 2: pixel {(x, y)} is {mixed.getpixel((x, y))}, not the area's")
        else:
            failures.append("mixed: no marker at group 2 or no frame")

        gap = images["gap"]
        marks = {v[0]: v[1:] for v in facts["gap", "marker"]}
        frame = facts["gap", "frame"][0] if facts["gap", "frame"] else None
        if sorted(marks) != [0, 1, 3, 4] or frame is None:
            failures.append(f"gap: markers at {sorted(marks)}")
        else:
            line = colour["gap", 0]
            missing = (marks[1][0] + marks[3][0]) // 2
            for x in (missing - 1, missing, missing + 1):
                hits = [y for y in range(frame[1], frame[3] + 1) if gap.getpixel((x, y)) == line]
                if hits:
                    failures.append(f"gap column {x}: line pixels at {hits[:5]}")
            between = (marks[0][0] + marks[1][0]) // 2
            if not any(gap.getpixel((between, y)) == line for y in range(frame[1], frame[3] + 1)):
                failures.append(f"no line pixel in column {between} between groups 0 and 1")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
