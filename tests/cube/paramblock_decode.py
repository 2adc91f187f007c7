#!/usr/bin/env python3
"""Decode a parameter block file, one line per field, independently of the
C++ reader: big-endian length, start byte 200, type, version item, items,
end byte 201. Strings are printed in hex. Exit status 1 on a malformed block."""
import struct
import sys

UNSIGNED = {210: ">B", 212: ">H", 213: ">I"}
STRINGS = {204: (">B", "str"), 205: (">H", "str"), 226: (">B", "cipher"), 227: (">H", "cipher")}


def take(data, pos, fmt):
    size = struct.calcsize(fmt)
    if pos + size > len(data):
        raise ValueError("item runs past the block at %d" % pos)
    return struct.unpack_from(fmt, data, pos)[0], pos + size


def decode(data):
    lines = []
    total, pos = take(data, 0, ">I")
    if total != len(data):
        raise ValueError("stored length %d, file has %d bytes" % (total, len(data)))
    if data[-1] != 201:
        raise ValueError("no end byte")
    body = data[:-1]
    start, pos = take(body, pos, ">B")
    if start != 200:
        raise ValueError("no start byte")
    kind, pos = take(body, pos, ">B")
    lines.append("type %d" % kind)
    item, pos = take(body, pos, ">B")
    if item not in UNSIGNED:
        raise ValueError("no version item")
    version, pos = take(body, pos, UNSIGNED[item])
    lines.append("version %d" % version)
    while pos < len(body):
        item, pos = take(body, pos, ">B")
        if item < 200:
            lines.append("tag %d" % item)
        elif item == 202:
            value, pos = take(body, pos, ">B")
            lines.append("bool %d" % value)
        elif item in UNSIGNED:
            value, pos = take(body, pos, UNSIGNED[item])
            lines.append("u%d %d" % (struct.calcsize(UNSIGNED[item]), value))
        elif item in STRINGS:
            fmt, name = STRINGS[item]
            length, pos = take(body, pos, fmt)
            if pos + length > len(body):
                raise ValueError("string runs past the block at %d" % pos)
            lines.append("%s%d %s" % (name, item, body[pos:pos + length].hex()))
            pos += length
        else:
            raise ValueError("unknown item %d at %d" % (item, pos - 1))
    lines.append("length %d" % total)
    return lines


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        lines = decode(data)
    except (ValueError, struct.error) as e:
        print("malformed:", e)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
