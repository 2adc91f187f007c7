#!/usr/bin/env python3
"""Writes the TIFF and chart-file cases of the container tests into OUTDIR,
byte by byte with struct (and one TIFF through PIL when it is there)."""
import os
import struct
import sys


def tiff(order, directories, tail=b""):
    """A TIFF of several directories. Each directory is a list of
    (tag, type, count, payload bytes or None for a raw 4-byte value field).
    Payloads longer than 4 bytes go after the directories."""
    e = "<" if order == "II" else ">"
    head = order.encode() + struct.pack(e + "H", 42)
    # Lay out: header, then directories one after the other, then data.
    dir_sizes = [2 + 12 * len(d) + 4 for d in directories]
    data_at = 8 + sum(dir_sizes)
    data = b""
    dirs = b""
    offset = 8
    for i, d in enumerate(directories):
        nxt = offset + dir_sizes[i] if i + 1 < len(directories) else 0
        body = struct.pack(e + "H", len(d))
        for tag, typ, count, payload in d:
            body += struct.pack(e + "HHI", tag, typ, count)
            if len(payload) <= 4:
                body += payload.ljust(4, b"\0")
            else:
                body += struct.pack(e + "I", data_at + len(data))
                data += payload
                if len(data) % 2:
                    data += b"\0"
        body += struct.pack(e + "I", nxt)
        dirs += body
        offset += dir_sizes[i]
    return head + struct.pack(e + "I", 8) + dirs + data + tail


def sample(order):
    e = "<" if order == "II" else ">"
    first = [
        (256, 3, 1, struct.pack(e + "H", 640)),                    # short inside the entry
        (257, 4, 1, struct.pack(e + "I", 480)),                    # long inside the entry
        (258, 3, 3, struct.pack(e + "HHH", 8, 16, 0xBEEF)),        # shorts at an offset
        (300, 7, 5, b"\x01\x02\x03\x04"),                          # unknown type: skipped whole
        (301, 1, 6, bytes([1, 2, 3, 250, 251, 252])),              # bytes at an offset
        (302, 4, 2, struct.pack(e + "ii", -7, 123456789)),         # longs at an offset
        (305, 2, 3, b"ab\0"),                                      # ASCII inside the entry
    ]
    second = [
        (270, 2, 23, b"A chart of the quarter\0"),                 # the description
        (303, 5, 2, struct.pack(e + "dd", 1.5, -2.25e10)),         # doubles, reversed whole
        (49153, 2, 9, b"Template\0"),                              # master name
    ]
    return tiff(order, [first, second])


def main(out):
    os.makedirs(out, exist_ok=True)
    w = lambda name, data: open(os.path.join(out, name), "wb").write(data)
    w("le.tif", sample("II"))
    w("be.tif", sample("MM"))
    # A chain whose second directory points back at the first.
    loop = bytearray(tiff("II", [[(270, 2, 4, b"abc\0")], [(271, 2, 4, b"xyz\0")]]))
    second_next = len(loop) - 4
    struct.pack_into("<I", loop, second_next, 8)
    w("loop.tif", bytes(loop))
    # A count that claims four gigabytes of doubles.
    w("huge.tif", tiff("II", [[(270, 5, 0x7FFFFFFF, b"\0" * 16)]]))
    # A directory that claims more entries than the file holds.
    w("truncated.tif", b"II" + struct.pack("<HI", 42, 8) + struct.pack("<H", 500) + b"\0" * 30)
    # A description without its NUL, longer than the tests' buffers.
    w("long.tif", tiff("MM", [[(270, 2, 40, b"0123456789" * 4)]]))
    # Kinds.
    w("kind_chart7", b"TIFFGRA")
    w("kind_nul", b"TIFFGR\0APH")
    w("kind_old", b"VZKGRAPH and more")
    w("kind_mm", b"MMxxxxx")
    w("kind_six", b"TIFFGR")
    w("kind_other", b"GIF89a-not-a-chart")
    try:
        from PIL import Image
        im = Image.new("RGB", (4, 3), (200, 10, 10))
        im.save(os.path.join(out, "pil.tif"), description="Made by PIL for the reader")
    except ImportError:
        pass


if __name__ == "__main__":
    main(sys.argv[1])
