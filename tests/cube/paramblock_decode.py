#!/usr/bin/env python3
"""Decode a parameter block file, one line per field, independently of the
C++ reader: big-endian length, start byte 200, type, version item, items,
end byte 201. Strings are printed in hex. Exit status 1 on a malformed block.

With --filter global or --filter axis the items of a suppression-filter
block (type 1, version 2) are read for what they mean instead, one line each:
"values N", "ranked-by N", "weight N W" (axis); "layer-weight W", "option T
B", "threshold bit N descending B absolute B percent P" (global)."""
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


def meanings(lines, kind):
    """The filter meaning of a decoded block's item lines."""
    if lines[0] != "type 1" or lines[1] != "version 2":
        raise ValueError("not a filter block: %s, %s" % (lines[0], lines[1]))
    items = [line.split(" ", 1) for line in lines[2:-1]]
    out = []

    def value(want):
        if not items:
            raise ValueError("a %s value is missing" % want)
        name, text = items.pop(0)
        if want == "bool" and name == "bool" or want == "unsigned" and name.startswith("u"):
            return int(text)
        raise ValueError("%s where a %s was due" % (name, want))

    def tag(n):
        name, text = items.pop(0) if items else ("end", "")
        if (name, text) != ("tag", str(n)):
            raise ValueError("tag %d expected, found %s %s" % (n, name, text))

    while items:
        name, text = items.pop(0)
        if name != "tag":
            raise ValueError("%s where a tag was due" % name)
        t = int(text)
        if kind == "axis" and t == 1:
            out.append("values %d" % value("unsigned"))
        elif kind == "axis" and t == 2:
            out.append("ranked-by %d" % value("unsigned"))
        elif kind == "axis" and t == 3:
            out.append("weight %d %d" % (value("unsigned"), value("unsigned")))
        elif kind == "global" and t == 4:
            out.append("layer-weight %d" % value("unsigned"))
        elif kind == "global" and 5 <= t <= 8:
            out.append("option %d %d" % (t, value("bool")))
        elif kind == "global" and t == 9:
            tag(10)
            descending = value("bool")
            tag(11)
            absolute = value("bool")
            tag(12)
            bit, share = value("unsigned"), value("unsigned")
            tag(13)
            rule, percent = value("unsigned"), value("unsigned")
            tag(14)
            if share != 2 or rule != 145:
                raise ValueError("threshold kind %d rule %d" % (share, rule))
            out.append("threshold bit %d descending %d absolute %d percent %d" % (bit, descending, absolute, percent))
        else:
            raise ValueError("tag %d means nothing in a%s %s block" % (t, "n" if kind == "axis" else "", kind))
    return out


def main():
    args = sys.argv[1:]
    kind = None
    if args[:1] == ["--filter"]:
        kind, args = args[1], args[2:]
    with open(args[0], "rb") as f:
        data = f.read()
    try:
        lines = decode(data)
        if kind:
            lines = meanings(lines, kind)
    except (ValueError, struct.error) as e:
        print("malformed:", e)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
