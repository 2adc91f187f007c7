"""Decodes the annotation clipboard block anode_block_dump writes, field by
field with struct (little-endian, no padding), and checks every value the
dump gave its three annotations."""
import os
import struct
import subprocess
import sys
import tempfile

RECORD = 234


def record(block, k):
    at = 2 + k * RECORD
    r = block[at:at + RECORD]
    node = {}
    (node["type"], node["next"], node["prev"], node["value"]) = struct.unpack_from("<hIIh", r, 0)
    node["bounds"] = struct.unpack_from("<4i", r, 12)
    node["slots"] = struct.unpack_from("<3I", r, 28)
    node["rounding"], node["id"] = struct.unpack_from("<hh", r, 40)
    node["bounds2"] = struct.unpack_from("<4i", r, 44)
    node["typepart"] = r[60:112]
    area = struct.unpack_from("<hIhhHHH9h", r, 112)
    line = struct.unpack_from("<hIhhHHH4h", r, 146)
    font = struct.unpack_from("<hIhhHHH18h", r, 170)
    sfx = struct.unpack_from("<3h", r, 222)
    kind, size = struct.unpack_from("<hi", r, 228)
    return node, area, line, font, sfx, kind, size


def main(program):
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append("%s: %r, expected %r" % (what, got, want))

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "block.bin")
        subprocess.run([program, path], check=True)
        block = open(path, "rb").read()

    (count,) = struct.unpack_from("<h", block, 0)
    check("count", count, 3)
    recs = [record(block, k) for k in range(count)]
    extras = 2 + count * RECORD

    # The polygon: type 6, closed, its point block as the extra.
    node, area, line, font, sfx, kind, size = recs[0]
    check("polygon type", node["type"], 6)
    check("polygon id", node["id"], 1)
    check("polygon links and slots", (node["next"], node["prev"]) + node["slots"], (0, 0, 0, 0, 0))
    check("polygon bounds", node["bounds"], (-50, 600, 300, -40))
    check("polygon closed flag", struct.unpack_from("<hI", node["typepart"], 0), (1, 0))
    check("polygon extra", (kind, size), (1, 20 + 3 * 8))
    nbytes, *poly = struct.unpack_from("<i4i6i", block, extras)
    check("polygon block size", nbytes, size)
    check("polygon block bounds and points", tuple(poly), (-50, 600, 300, -40, 10, 20, 300, -40, -50, 600))
    check("polygon has no font", font, (0,) * 25)
    extras += size

    # The text box: margins, percentages, tail and settings in the type part.
    node, area, line, font, sfx, kind, size = recs[1]
    check("text type", node["type"], 10)
    check("text id", node["id"], 2)
    check("text bounds", node["bounds"], (-1000, 2000, 1500, 500))
    t = struct.unpack_from("<I4h2hhII5h", node["typepart"], 0)
    check("text type part", t, (0, 60, 60, 60, 60, 65, 65, 50, 0, 0, 0, 24, 60, 1, 150))
    check("text extra", (kind, size), (2, 12))
    check("text bytes", block[extras:extras + size], b"North/South\0")
    check("font effects slot", font[1], 0)
    extras += size

    # The arrow: its ends, preset 5's shape, its line instrument.
    node, area, line, font, sfx, kind, size = recs[2]
    check("arrow type", node["type"], 0)
    a = struct.unpack_from("<4id5h", node["typepart"], 0)
    check("arrow type part", a, (0, 0, 1000, 0, 1100.0, 820, -300, 200, 400, 400))
    check("arrow line width", line[7], 33)
    check("arrow line red", line[4], 0xABCD)
    check("arrow extra", (kind, size), (0, 0))
    check("effects words", sfx, (0, 0, 0))
    # The handle's size is rounded up to its 8-byte allocation step; the
    # rest of the cleared block stays 0.
    check("block slack", (len(block) - extras) in range(8) and not any(block[extras:]), True)

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
