"""Decodes the candlestick chart stock_image_dump exports with PIL: inside
the predicted body of the rising candle (three pixels in from each edge)
no pixel has the series colour and most are background, while inside the
falling candle's body every pixel has the series colour; the rising body's
outline is in the series colour on both its sides. On the high-low bars
each open and close tick has the series colour at its predicted middle
(within two pixels)."""
import sys
import tempfile

from dump_facts import report, run_dump

INSET = 3


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        facts, images = run_dump(program, tmp, ("candles", "ohlc"))
        image = images["candles"]
        colour = tuple(facts["candles", "colour"][0])
        background = tuple(facts["candles", "background"][0])
        bodies = facts["candles", "body"]
        if sorted(b[0] for b in bodies) != [0, 1]:
            failures.append(f"bodies predicted: {bodies}")
        for rising, left, top, right, bottom in bodies:
            inside = [image.getpixel((x, y))
                      for y in range(top + INSET, bottom - INSET + 1)
                      for x in range(left + INSET, right - INSET + 1)]
            if len(inside) < 100:
                failures.append(f"body {(left, top, right, bottom)} too small to look into")
                continue
            ours = sum(1 for p in inside if p == colour)
            if rising:
                blank = sum(1 for p in inside if p == background)
                if ours or blank < 0.9 * len(inside):
                    failures.append(f"rising body: {ours} series pixels, {blank} of {len(inside)} background")
                middle = (top + bottom) // 2
                for edge in (left, right):
                    near = [image.getpixel((x, middle)) for x in range(edge - 2, edge + 3)]
                    if colour not in near:
                        failures.append(f"rising body: no outline near x {edge}: {near}")
            elif ours != len(inside):
                failures.append(f"falling body: {ours} of {len(inside)} pixels of the series colour")
        image = images["ohlc"]
        colour = tuple(facts["ohlc", "colour"][0])
        ticks = facts["ohlc", "tick"]
        if len(ticks) != 4:
            failures.append(f"ticks predicted: {ticks}")
        for x, y in ticks:
            near = [image.getpixel((i, j)) for j in range(y - 2, y + 3) for i in range(x - 2, x + 3)]
            if colour not in near:
                failures.append(f"no tick near {(x, y)}")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
