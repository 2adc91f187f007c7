#!/usr/bin/env python3
"""Decodes the records written by zrds_records_dump with struct and checks
every field at its documented offset (little-endian, no padding)."""
import struct
import subprocess
import sys

dump, out = sys.argv[1], sys.argv[2]
subprocess.run([dump, out], check=True)
data = open(out, "rb").read()
pos = 0
failures = []


def take(name, fmt, size, expected):
    global pos
    if struct.calcsize(fmt) != size:
        failures.append(f"{name}: format size {struct.calcsize(fmt)} != {size}")
    got = struct.unpack_from(fmt, data, pos)
    pos += size
    for i, (g, e) in enumerate(zip(got, expected)):
        if e is not None and g != e:
            failures.append(f"{name} field {i}: {g!r} != {e!r}")


def text(b):
    return b.split(b"\0", 1)[0]


take("ZRDS_DIMENSION", "<IIII", 16, (0x11111111, 0x22222222, 0x33333333, 0x44444444))
take("ZRDS_CATEGORY", "<IIIIIHHHH", 28,
     (0x01020304, 0x05060708, 0x090A0B0C, 0x2 | 1 << 16 | 1 << 26, 0x0D0E0F10, 0x1112, 0x1314, 0x1516, 0x1718))
take("ZRDS_LEVEL", "<III", 12, (0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4))
take("ZRDS_MEASURE", "<IIHhHHI", 20, (0x21222324, 0x100, 0x3132, -2, 10, 0x4142, 0x51525354))

start = pos
take("ZRDS_CURRENCY", "<4sIIHH256s", 272, (b"EUR\0", 901, 0x61626364, 1, 0x7172, None))
if text(data[start + 16:start + 272]) != b"Euro area":
    failures.append("ZRDS_CURRENCY country")

take("ZRDS_RESULT double", "<BBHHd", 14, (1, 0, 3, 0, 1234.5))
take("ZRDS_RESULT int", "<BBHHi4x", 14, (3, 0, 1, 2, -12345))
take("ZRDS_VERSION", "<IIII", 16, (27, 1, 275, 16))

start = pos
take("ZRDS_INFO", "<260s32s256s32s16sIHI6sHHHHI12sI", 640,
     (None, None, bytes(256), None, None, 1, 32, 0x586, bytes(6), 5, 12, 4, 0, 0x00012345, bytes(12), 0x0ABCDEF0))
info = data[start:start + 640]
for off, want in ((0, b"sales.mdc"), (260, b"Sales title"), (548, b"server"), (580, b"Local")):
    if text(info[off:]) != want:
        failures.append(f"ZRDS_INFO text at {off}: {text(info[off:])!r}")
# The offsets at which the report converter reads the open record.
for off, fmt, want in ((602, "<I", 0x586), (612, "<H", 5), (614, "<H", 12), (616, "<H", 4), (636, "<I", 0x0ABCDEF0)):
    got = struct.unpack_from(fmt, info, off)[0]
    if got != want:
        failures.append(f"open record offset {off}: {got:#x} != {want:#x}")

take("ZRDS_CUBE_STATUS", "<III24sHH", 40, (40, 0x81828384, 1700000000, bytes(24), 5, 0x9192))

if pos != len(data):
    failures.append(f"{len(data) - pos} bytes left over")
for f in failures:
    print("FAIL:", f)
print("records decoded:", "ok" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
