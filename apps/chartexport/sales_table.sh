#!/usr/bin/env bash
# Revenue of 2025 (or of the years matching the optional third argument, a
# LIKE pattern of digits and %) by product line (series) and quarter (groups)
# from the sample cube file, as the tab-separated table chartexport reads.
set -euo pipefail
cube=$1
out=$2
years=${3:-2025}
if [[ ! $years =~ ^[0-9%]+$ ]]; then
  echo "sales_table.sh: bad year pattern '$years'" >&2
  exit 2
fi
sqlite3 -separator $'\t' "$cube" "
  SELECT lt.text, qt.text, printf('%.2f', SUM(f.revenue))
  FROM facts f
  JOIN relations rm ON rm.child = f.month AND rm.rollup = 1
  JOIN categories q ON q.id = rm.parent AND q.level = 101
  JOIN relations ry ON ry.child = q.id
  JOIN texts yt ON yt.object = ry.parent AND yt.kind = 0 AND yt.text LIKE '$years'
  JOIN relations rt ON rt.child = f.product AND rt.rollup = 1
  JOIN relations rl ON rl.child = rt.parent AND rl.rollup = 1
  JOIN categories l ON l.id = rl.parent AND l.level = 110
  JOIN texts lt ON lt.object = l.id AND lt.kind = 0
  JOIN texts qt ON qt.object = q.id AND qt.kind = 0
  GROUP BY l.id, q.id ORDER BY l.id, q.id;" |
awk -F'\t' '
  !($2 in seen) { seen[$2] = 1; quarters[++nq] = $2 }
  !($1 in known) { known[$1] = 1; lines[++nl] = $1 }
  { value[$1, $2] = $3 }
  END {
    header = ""
    for (q = 1; q <= nq; ++q) header = header "\t" quarters[q]
    print header
    for (l = 1; l <= nl; ++l) {
      row = lines[l]
      for (q = 1; q <= nq; ++q) row = row "\t" ((lines[l], quarters[q]) in value ? value[lines[l], quarters[q]] : 0)
      print row
    }
  }' > "$out.tmp"
mv "$out.tmp" "$out"
