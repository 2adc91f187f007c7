#!/usr/bin/env python3
"""Independent decoder of the binary attribute values in a written ZRX file.

For every element carrying a "v" attribute, prints its "n" attribute and the
decoded bytes in hex, one element a line. Format of a value: the character
"1", then run-length packed text, where a character from '&' to ':' is a
repeat count (character - 38) for the character after it. The unpacked text
is a sequence of lines: a length character (0x40 + byte count, at most 45)
followed by four characters (0x40 + 6 bits) for each group of three bytes,
the last group padded with zero bytes; an empty line ends the data.
"""
import sys
import xml.etree.ElementTree as ET


def unpack_runs(value):
    if not value.startswith("1"):
        return ""
    out, i = [], 1
    while i < len(value):
        c = value[i]
        if 38 <= ord(c) <= 58:
            out.append(value[i + 1] * (ord(c) - 38))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def decode(value):
    text = unpack_runs(value)
    data, i = bytearray(), 0
    while i < len(text):
        count = ord(text[i]) - 0x40
        i += 1
        if count == 0:
            break
        groups = (count + 2) // 3
        sextets = [ord(c) - 0x40 for c in text[i:i + 4 * groups]]
        i += 4 * groups
        bits = 0
        for s in sextets:
            bits = (bits << 6) | s
        raw = bits.to_bytes(3 * groups, "big")
        data += raw[:count]
    return bytes(data)


def main():
    root = ET.parse(sys.argv[1]).getroot()
    for element in root.iter():
        if "v" in element.attrib:
            print(element.attrib.get("n", ""), decode(element.attrib["v"]).hex())


if __name__ == "__main__":
    main()
