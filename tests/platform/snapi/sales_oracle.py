#!/usr/bin/env python3
"""Reference answers for the Express server tests, computed straight from a
cube file with sqlite3: value counts of every level and aggregates of the
facts over groups of categories. Prints one "key<TAB>value" line each."""
import re
import sqlite3
import sys
from collections import defaultdict

db = sqlite3.connect(sys.argv[1])
text = {o: t for o, t in db.execute("SELECT object, text FROM texts WHERE kind = 0")}
levels = db.execute("SELECT id FROM levels ORDER BY id").fetchall()


def express(name):
    name = name.replace("%", " PCT ")
    return "_".join(w.upper() for w in re.split(r"[^A-Za-z0-9]+", name) if w)[:17]


for (level,) in levels:
    n = db.execute("SELECT count(*) FROM categories WHERE level = ?", (level,)).fetchone()[0]
    print(f"count\t{express(text[level])}\t{n}")

children = defaultdict(list)
for p, c in db.execute("SELECT parent, child FROM relations"):
    children[p].append(c)


def leaves(cat):
    if not children[cat]:
        return {cat}
    out = set()
    for c in children[cat]:
        out |= leaves(c)
    return out


by_name = {}
for cid, level in db.execute("SELECT id, level FROM categories ORDER BY id"):
    by_name[(express(text[level]) if level else "", text[cid])] = cid


def cat(level, name):
    return leaves(by_name[(level, name)])


facts = db.execute("SELECT month, product, country, channel, revenue, quantity, cost FROM facts").fetchall()
COLS = {"MONTH": 0, "QUARTER": 0, "YEAR": 0, "LINE": 1, "TYPE": 1, "PRODUCT": 1, "BRAND": 1,
        "REGION": 2, "COUNTRY": 2, "CHANNEL": 3}


def agg(measure, op, filters):
    """filters: list of (column, leaf set)."""
    vals = [f[4] if measure == "REVENUE" else f[5] for f in facts
            if all(f[col] in s for col, s in filters)]
    if not vals:
        return None
    return {"TOTAL": sum(vals), "COUNT": len(vals), "SMALLEST": min(vals), "LARGEST": max(vals),
            "AVERAGE": sum(vals) / len(vals)}[op]


def emit(key, value):
    print(f"{key}\t{'NA' if value is None else repr(float(value))}")


def values(level):
    return [n for (l, n) in by_name if l == level]


for q in values("QUARTER"):
    emit(f"REVENUE by QUARTER {q}", agg("REVENUE", "TOTAL", [(0, cat("QUARTER", q))]))
for line in values("LINE"):
    emit(f"REVENUE 2025 by LINE {line}",
         agg("REVENUE", "TOTAL", [(0, cat("YEAR", "2025")), (1, cat("LINE", line))]))
for country in values("COUNTRY"):
    for channel in values("CHANNEL"):
        emit(f"QUANTITY by COUNTRY CHANNEL {country} {channel}",
             agg("QUANTITY", "TOTAL", [(2, cat("COUNTRY", country)), (3, cat("CHANNEL", channel))]))
early = cat("MONTH", "Jan 2024") | cat("MONTH", "Feb 2024")
for brand in values("BRAND"):
    emit(f"REVENUE early by BRAND {brand}", agg("REVENUE", "TOTAL", [(0, early), (1, cat("BRAND", brand))]))
some = early | cat("MONTH", "Apr 2024")
for q in values("QUARTER"):
    emit(f"REVENUE some months by QUARTER {q}",
         agg("REVENUE", "TOTAL", [(0, some & cat("QUARTER", q))]))
for op in ("COUNT", "SMALLEST", "LARGEST", "AVERAGE"):
    for channel in values("CHANNEL"):
        emit(f"QUANTITY {op} by CHANNEL {channel}", agg("QUANTITY", op, [(3, cat("CHANNEL", channel))]))
emit("REVENUE TOTAL", agg("REVENUE", "TOTAL", []))
for line in values("LINE"):
    rows = [f for f in facts if f[1] in cat("LINE", line)]
    revenue = sum(f[4] for f in rows)
    emit(f"MARGIN_PCT by LINE {line}", (revenue - sum(f[6] for f in rows)) / revenue)
