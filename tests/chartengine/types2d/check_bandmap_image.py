"""Decodes the special map bandmap_image_dump draws through the host call
with PIL: every cell centre predicted from the frame shows the colour of
the band its value was chosen for (white where the value is missing or
not a number), and every key band's centre its band's colour."""
import sys
import tempfile

from dump_facts import run_dump


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        facts, images = run_dump(program, tmp, ("bandmap",))
        image = images["bandmap"]
        if image.size != (640, 480):
            failures.append(f"size {image.size}")
        for kind, count in (("cell", 15), ("key", 4)):
            rows = facts["bandmap", kind]
            if len(rows) != count:
                failures.append(f"{len(rows)} {kind} predictions, expected {count}")
            for index, x, y, r, g, b in rows:
                seen = image.getpixel((x, y))
                if seen != (r, g, b):
                    failures.append(f"{kind} {index} at ({x}, {y}): {seen}, expected {(r, g, b)}")
        # Four band colours and white among the cells: the check would pass
        # on an image of one colour otherwise.
        colours = {tuple(row[3:]) for row in facts["bandmap", "cell"]}
        if len(colours) != 5:
            failures.append(f"the cells predict {len(colours)} colours, expected 5")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
