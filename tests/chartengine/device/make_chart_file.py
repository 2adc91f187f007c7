#!/usr/bin/env python3
"""Writes a chart file holding every value and keyed record the saver
writes, in the saver's order, with distinct values: OUT [--term] [--big].
--big writes byte-order code 1 with every number big-endian.
With --check-header FILE it decodes a header written by the engine and
prints its fields."""
import math
import struct
import sys


class Writer:
    def __init__(self, big=False, term=False):
        self.e = ">" if big else "<"
        self.term = term
        self.out = bytearray()
        self.counter = 100

    def v(self):
        self.counter += 1
        if self.counter == 999:
            self.counter += 1
        return self.counter

    def vs(self, n):
        return [self.v() for _ in range(n)]

    def pack(self, fmt, *values):
        return struct.pack(self.e + fmt, *values)

    def rec(self, tag, data):
        if self.term:
            self.out += self.pack("i", 0x5445524D)
        self.out += self.pack("hh", tag, len(data)) + data

    def keyed(self, tag, index, owner, data):
        self.rec(tag, self.pack("hh", index, owner) + data)

    def value(self, tag, n=1, values=None):
        values = values if values is not None else self.vs(n)
        self.rec(tag, self.pack("%dh" % len(values), *values))

    def shorts(self, values):
        return self.pack("%dh" % len(values), *values)

    def text(self, s, width):
        b = s.encode("cp1252")
        assert len(b) < width
        return b.ljust(width, b"\0")


def colour(w, index, owner, effects=(), kind=None, values=None):
    values = values if values is not None else w.vs(5)
    w.keyed(9001, index, owner, w.shorts([kind if kind is not None else w.v()] + values))
    if not effects:
        return
    w.keyed(10000, index, owner, w.shorts([1, len(effects)]))
    for i, typ in enumerate(effects):
        keys = w.shorts([index, owner, i])
        w.rec(10001, keys + w.shorts([typ] + w.vs(12)))
        if typ in (1, 2, 5, 8):
            w.rec({1: 10005, 2: 10006, 5: 10008, 8: 10010}[typ], keys + w.shorts(w.vs(1)))
        elif typ == 3:
            w.rec(10002, keys + w.shorts(w.vs(11)))
        elif typ in (4, 6, 12):
            w.rec(10009 if typ == 6 else 10003,
                  keys + w.shorts(w.vs(4)) + w.text("picture-%d.bmp" % i, 64) + w.text("second text", 64) +
                  w.shorts(w.vs(1)))
        elif typ == 11:
            w.rec(10007, keys + w.shorts(w.vs(4)))
        elif typ == 13:
            w.rec(10004, keys + w.shorts(w.vs(1)))


def area(w, owner, index, effects=(), values=None):
    w.keyed(9004, index, owner, w.shorts(w.vs(4)))
    colour(w, index, owner, effects, values=values)
    w.keyed(9002, index, owner, w.shorts(w.vs(5)))


def line(w, owner, index, effects=(), width=None):
    w.keyed(9003, index, owner, w.shorts([width if width is not None else w.v()] + w.vs(3)))
    colour(w, index, owner, effects)


def font(w, owner, index, effects=()):
    w.keyed(9005, index, owner, w.shorts(w.vs(13)))
    colour(w, index, owner, effects)
    w.keyed(9002, index, owner, w.shorts(w.vs(5)))


def axis_record(w, k):
    if k == 0:
        first7, reals3, mid3 = [1, 1, 7, 2, 4, 3, 5], [2.5, 1.25, 0.5], [1, 2, 1]
        minmax, short = [-10.0, 90.0], "Sales"
    else:
        first7, reals3, mid3 = w.vs(7), [w.v() / 8.0 for _ in range(3)], w.vs(3)
        minmax, short = [-w.v() / 4.0, w.v() * 1.5], "ax%d" % k
    data = (w.shorts(first7) + w.pack("3d", *reals3) + w.shorts(mid3) + w.pack("2d", *minmax) +
            w.shorts(w.vs(3)) + w.pack("2d", w.v() / 2.0, w.v() / 4.0) + w.shorts(w.vs(5)) +
            short.encode().ljust(6, b"\0") + w.shorts(w.vs(6)))
    assert len(data) == 110
    return data


def graph_look(w):
    w.value(2000, values=[2])
    w.value(2001, values=[5])
    w.rec(2002, w.text("ABCDEFGHIJKLMNO", 16))
    w.value(2003, values=[2])
    w.value(2004)
    w.value(2005)
    w.value(2006, values=[44])
    for i in range(44):
        area(w, 2007, i, effects=(1, 2, 3, 4, 5, 6) if i == 0 else (),
             values=[1, 2, 0x1234, 0x5678, -0x6544] if i == 0 else None)
    w.value(2010, values=[44])
    for i in range(44):
        line(w, 2011, i, effects=(8, 11, 12, 13, 9, 10) if i == 1 else ())
    for owner in (2012, 2013, 2014):
        w.keyed(9006, -1, owner, w.shorts(w.vs(4)))
    for owner in range(2015, 2028):
        font(w, owner, -1)
    w.keyed(9006, -1, 2028, w.shorts(w.vs(4)))
    w.value(2030)
    w.keyed(1039, -1, 2031, w.shorts(w.vs(5)))
    w.keyed(1039, -1, 2032, w.shorts(w.vs(5)))
    w.keyed(9006, -1, 2033, w.shorts(w.vs(4)))
    for tag in (2034, 2035, 2036):
        w.value(tag)
    for owner in range(2040, 2047):
        w.keyed(9006, -1, owner, w.shorts(w.vs(4)))
    for tag in range(2047, 2061):
        w.value(tag, 3 if tag == 2056 else 1)
    for k in range(6):
        w.keyed(6000, -1, 2061 + k, axis_record(w, k))
        w.keyed(1039, -1, 2061 + k, w.shorts(w.vs(5)))
        w.keyed(6011, -1, 2061 + k, w.shorts(w.vs(2)))
    for owner in range(2149, 2161):
        w.keyed(6011, -1, owner, w.shorts(w.vs(2)))
    w.keyed(6001, -1, 2068, w.shorts(w.vs(8)))
    w.keyed(6002, -1, 2068, w.shorts(w.vs(3)))
    w.keyed(6003, -1, 2069, w.pack("4d", math.inf, -math.inf, 0.125, -0.0) + w.shorts(w.vs(2)) +
            w.pack("i", 123456789) + w.shorts(w.vs(6)))
    w.keyed(6004, -1, 2070, w.shorts(w.vs(10)))
    for owner in (2143, 2144, 2145):
        w.keyed(1039, -1, owner, w.shorts(w.vs(5)))
    w.keyed(6005, -1, 2071, w.shorts(w.vs(1)))
    w.keyed(6006, -1, 2072, w.shorts(w.vs(2)))
    w.keyed(6007, -1, 2073, w.shorts(w.vs(6)) + w.pack("2i", -5, 70000) + w.shorts(w.vs(1)))
    w.keyed(6008, -1, 2074, w.shorts(w.vs(3)))
    w.keyed(6009, -1, 2081, w.shorts(w.vs(12)))
    w.keyed(6010, -1, 2082, w.shorts(w.vs(7)))
    w.keyed(1039, -1, 2083, w.shorts(w.vs(5)))
    w.value(2084)
    w.value(2085)
    w.keyed(6011, -1, 2086, w.shorts(w.vs(2)))
    w.value(2087)
    w.keyed(9006, -1, 2088, w.shorts(w.vs(4)))
    for tag in range(2089, 2097):
        w.value(tag)
    w.keyed(6012, -1, 2097, w.pack("3i", 100000, -200000, 300000))
    w.keyed(6013, -1, 2098, w.pack("12d", *[i / 3.0 for i in range(12)]))
    w.keyed(6012, -1, 2099, w.pack("3i", *w.vs(3)))
    w.keyed(6012, -1, 2100, w.pack("3i", *w.vs(3)))
    for tag, n in ((2101, 3), (2102, 1), (2103, 9), (2104, 1), (2105, 1), (2106, 3)):
        w.value(tag, n)
    for i in range(8):
        w.keyed(6015, i, 2107, w.shorts(w.vs(15)))
        font(w, 2107, i, effects=(2, 0, 7) if i == 3 else ())
    w.value(2109)
    w.keyed(6016, -1, 2110, w.shorts(w.vs(7)))
    w.keyed(6012, -1, 2110, w.pack("3i", *w.vs(3)))
    for tag in (2111, 2112, 2113, 2114, 2116, 2118, 2119):
        if tag == 2112:
            w.rec(2112, w.pack("i", -98765))
        else:
            w.value(tag)
    w.keyed(6019, -1, 2127, w.shorts(w.vs(8)))
    for tag in range(2128, 2132):
        w.value(tag)
    for i in range(6):
        area(w, 2132, i)
    for i in range(3):
        line(w, 2133, i)
    w.keyed(6020, -1, 2134, w.shorts(w.vs(5)))
    w.keyed(6020, -1, 2135, b"")
    for tag in (2136, 2137, 2138):
        w.value(tag)
    for i in range(2):
        w.keyed(6021, i, 2139, w.shorts(w.vs(2)))
        line(w, 2146, i)
        font(w, 2147, i)
        w.keyed(1039, i, 2139, w.shorts(w.vs(5)))


def data_look(w):
    w.value(3000)
    w.keyed(6023, -1, 3003, w.shorts(w.vs(4)))
    for i in range(2):
        w.keyed(6022, i, 3001, w.shorts(w.vs(5)))
    for tag in range(3004, 3027):
        w.value(tag)
    w.value(3036)
    for k in range(4):
        if k == 1:
            data = w.shorts([1]) + w.pack("2d", 5.0, 105.0) + w.shorts([1, 4, 0, 2, 0]) + \
                w.pack("2d", 7.5, 99.25) + w.shorts(w.vs(2) + [2, 1])
        else:
            data = w.shorts(w.vs(1)) + w.pack("2d", w.v() / 2.0, w.v() * 2.0) + w.shorts(w.vs(5)) + \
                w.pack("2d", float("nan"), w.v() / 16.0) + w.shorts(w.vs(4))
        w.keyed(6024, -1, 3027 + k, data)
    w.value(3031)
    for i in range(3):
        w.keyed(6025, i, 3032, w.shorts(w.vs(30)))
        w.keyed(9006, i, 3032, w.shorts(w.vs(4)))
        w.keyed(6026, i, 3032, w.shorts(w.vs(3)) + w.pack("5i", *[w.v() * 1000 for _ in range(5)]))
    for i in range(2):
        w.keyed(6027, i, 3034, w.shorts(w.vs(4)))
        area(w, 3034, i)
    for i in range(3):
        w.keyed(6028, i, 3037, w.shorts(w.vs(1)))


def graph_records(w):
    w.value(1000)
    w.value(1001)
    for i in range(3):
        w.keyed(9007, i, 1002, w.shorts(w.vs(2)))
    table = []
    for i in range(256):
        table += [i, 2 * i, 3 * i]
    w.value(1003, values=table)
    w.rec(1011, w.pack("d", float("nan")))
    w.value(1012)
    w.value(1013)
    w.value(1015)
    area(w, 1017, -1)
    line(w, 1018, -1, width=77)
    font(w, 1019, -1, effects=(11,))
    for i, face in enumerate(("Arial", "Courier New")):
        w.keyed(9008, i, 1021, w.text(face, 32) + bytes([1, 2]) + w.shorts([1]))
    w.keyed(6030, -1, 1035, w.shorts(w.vs(8)) + w.text("first text of the block", 256) + w.text("second", 256))
    w.keyed(9006, -1, 1035, w.shorts(w.vs(4)))
    w.keyed(6037, -1, 1035, b"free text of the graph\0")
    w.value(1038)
    w.rec(1045, w.pack("d", 12345.5))
    w.rec(1046, w.pack("d", 6789.25))
    w.value(1047)
    w.value(1048)
    for i in range(2):
        w.keyed(9011, i, 2148, w.shorts(w.vs(4) + [5] + w.vs(3)))
        colour(w, i, 2148, effects=(2,) if i == 1 else (), kind=1)
    w.rec(1049, w.pack("i", 2000000000))
    for i in range(2):
        font(w, 1050, i)
    for tag in (1051, 1052, 1056, 1057, 1060):
        w.value(tag)


def aux_look(w):
    for tag in (4000, 4001, 4002):
        w.value(tag)
    for owner in (4003, 4004, 4005):
        w.keyed(1039, -1, owner, w.shorts(w.vs(5)))
    for tag in range(4006, 4010):
        w.value(tag)
    for owner in range(4012, 4028):
        w.keyed(6045, -1, owner, w.shorts(w.vs(2)))
    w.value(4028)
    w.value(4029)
    for owner in (4030, 4031, 4032):
        w.keyed(1039, -1, owner, w.shorts(w.vs(5)))


def header(order_code, term, flags):
    h = b"TIFFGRAPH\0"
    for n in (2, 3, order_code, 1, 1 if term else 0, flags):
        h += str(n).encode().ljust(4, b"\0")[:4]
    h += b"Future Use Guys"
    return h.ljust(256, b"\0")


def check_header(path):
    h = open(path, "rb").read()[:256]
    assert len(h) == 256, "short header"
    assert h[:10] == b"TIFFGRAPH\0", h[:10]
    fields = []
    for i in range(6):
        raw = h[10 + 4 * i:14 + 4 * i]
        fields.append(int(raw.split(b"\0")[0].decode()))
    assert h[34:49] == b"Future Use Guys" and h[49:] == b"\0" * 207
    print(" ".join(str(f) for f in fields))


def main():
    args = sys.argv[1:]
    if args[0] == "--check-header":
        check_header(args[1])
        return
    big, term = "--big" in args, "--term" in args
    w = Writer(big=big, term=term)
    for group in (graph_look, data_look, graph_records, aux_look):
        group(w)
    if term:
        w.out += w.pack("i", 0x5445524D)
    open(args[0], "wb").write(header(1 if big else 2, term, 223) + bytes(w.out))


if __name__ == "__main__":
    main()
