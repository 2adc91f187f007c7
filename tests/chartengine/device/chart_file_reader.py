#!/usr/bin/env python3
"""An independent reader of chart files: the 256-byte text header, then the
records (optional term, INT16 tag, INT16 byte count, data) walked to the
end of the file. Every inconsistency raises ChartFileError.

As a program: chart_file_reader.py [--flags N] [--term 0|1] FILE...
walks each file, prints a one-line summary of it, and exits 1 at the
first file that does not walk to its end (or whose header differs from
the --flags/--term asked for)."""
import struct
import sys

TERM = 0x5445524D
HEADER = 256
TAIL = b"Future Use Guys"

# Records whose byte count is fixed, and variable ones as (fixed part,
# step): their counts must be fixed + k * step.
FIXED = {6031: 28, 6032: 20, 6033: 6, 6034: 40, 6038: 28, 6039: 30, 6040: 6,
         7000: 2, 7001: 2, 7002: 8, 7003: 12, 7004: 16, 7007: 0, 7010: 0, 7012: 0,
         7013: 2, 7014: 2, 7015: 64, 7016: 64, 7017: 64, 11002: 2, 11003: 2, 11004: 1536}
VARIABLE = {6035: (14, 4), 6036: (6, 8)}
CELLS = (7002, 7003, 7004, 7006)


class ChartFileError(ValueError):
    pass


def number(field, name):
    """A header number: decimal text padded with NUL bytes."""
    text = field.rstrip(b"\0")
    if b"\0" in text or not text:
        raise ChartFileError("header %s: %r is not a padded number" % (name, field))
    try:
        return int(text.decode("ascii"))
    except ValueError:
        raise ChartFileError("header %s: %r is not a number" % (name, field)) from None


def header(data):
    if len(data) < HEADER:
        raise ChartFileError("%d bytes: shorter than the header" % len(data))
    if data[:10] != b"TIFFGRAPH\0":
        raise ChartFileError("signature %r" % data[:10])
    names = ("first", "second", "order", "version", "term", "flags")
    h = {n: number(data[10 + 4 * i:14 + 4 * i], n) for i, n in enumerate(names)}
    if (h["first"], h["second"], h["order"]) != (2, 3, 2):
        raise ChartFileError("header numbers %s" % h)
    if h["version"] not in (1, 2) or h["term"] not in (0, 1):
        raise ChartFileError("version %d, term flag %d" % (h["version"], h["term"]))
    tail = data[34:HEADER]
    if not tail.startswith(TAIL) or any(tail[len(TAIL):]):
        raise ChartFileError("header tail %r" % tail[:24])
    return h


def records(data, h):
    """(offset, tag, data) of every record; the walk must end exactly at
    the end of the file (after the closing term when terms are on)."""
    out = []
    at = HEADER
    term = h["term"] == 1
    while at < len(data):
        if term:
            if at + 4 > len(data) or struct.unpack_from("<I", data, at)[0] != TERM:
                raise ChartFileError("no record term at %d" % at)
            at += 4
            if at == len(data):
                return out, True
        if at + 4 > len(data):
            raise ChartFileError("record head cut at %d" % at)
        tag, count = struct.unpack_from("<hh", data, at)
        if tag <= 0:
            raise ChartFileError("tag %d at %d" % (tag, at))
        if count < 0 or at + 4 + count > len(data):
            raise ChartFileError("record %d at %d: count %d runs past the end" % (tag, at, count))
        out.append((at, tag, bytes(data[at + 4:at + 4 + count])))
        at += 4 + count
    return out, False


def check_records(recs):
    """What the record families tie together: counts of fixed and variable
    records, a 6035 right after each 6033, cells only after a 7001."""
    pages = None
    previous = None
    for at, tag, body in recs:
        n = len(body)
        if tag in FIXED and n != FIXED[tag]:
            raise ChartFileError("record %d at %d: %d bytes, not %d" % (tag, at, n, FIXED[tag]))
        if tag in VARIABLE:
            fixed, step = VARIABLE[tag]
            if n < fixed or (n - fixed) % step:
                raise ChartFileError("record %d at %d: %d bytes" % (tag, at, n))
        if tag == 7006 and (n < 9 or body[-1] != 0):
            raise ChartFileError("string cell at %d: %d bytes, unterminated" % (at, n))
        if previous == 6033 and tag != 6035:
            raise ChartFileError("6033 before %d is not followed by its point list" % at)
        if tag == 7001:
            pages = struct.unpack_from("<h", body)[0]
            if not 0 <= pages <= 512:
                raise ChartFileError("page count %d" % pages)
        if tag in CELLS:
            if pages is None:
                raise ChartFileError("cell record at %d before any page count" % at)
            page, row, column = struct.unpack_from("<hhh", body)
            if not (1 <= page <= pages) or row < 0 or column < 0:
                raise ChartFileError("cell at %d: page %d row %d column %d" % (at, page, row, column))
        previous = tag
    if previous == 6033:
        raise ChartFileError("the file ends after a 6033")


def walk(path):
    """Header fields, the records and whether a closing term ended the file."""
    with open(path, "rb") as f:
        data = f.read()
    h = header(data)
    recs, closed = records(data, h)
    if h["term"] == 1 and not closed:
        raise ChartFileError("terms are on but the file does not end with one")
    check_records(recs)
    return h, recs


def tags(recs, lo, hi=None):
    hi = lo if hi is None else hi
    return [r for r in recs if lo <= r[1] <= hi]


def main(argv):
    want = {}
    files = []
    i = 0
    while i < len(argv):
        if argv[i] in ("--flags", "--term") and i + 1 < len(argv):
            want[argv[i][2:]] = int(argv[i + 1])
            i += 2
        else:
            files.append(argv[i])
            i += 1
    if not files:
        print(__doc__)
        return 2
    for path in files:
        try:
            h, recs = walk(path)
            for key, value in want.items():
                if h[key] != value:
                    raise ChartFileError("header %s %d, expected %d" % (key, h[key], value))
        except (OSError, ChartFileError) as e:
            print("%s: %s" % (path, e))
            return 1
        families = {"look": tags(recs, 2000, 2999), "data look": tags(recs, 3000, 3999),
                    "annotations": tags(recs, 6031, 6040), "data sheet": tags(recs, 7000, 7017)}
        print("%s: flags %d, version %d, %s, %d records to the end (%s)" % (
            path, h["flags"], h["version"], "record terms" if h["term"] else "no record terms", len(recs),
            ", ".join("%d %s" % (len(v), k) for k, v in families.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
