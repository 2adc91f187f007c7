#!/usr/bin/env bash
# The sample cube as the OLAP provider answers it through the OLE DB
# layer: a schema rowset and the cells of an MDX statement.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
step "The sample cube through the OLAP provider (olapq)"
levels=$("$bin/olapq" --catalog sales rowset LEVELS "" "" Sales)
echo "$levels" | cut -f4,5,7,10-12
say "$(($(grep -c . <<< "$levels") - 1)) levels in the LEVELS rowset"
statement='SELECT {[Measures].[Revenue], [Measures].[Margin %]} ON COLUMNS,
  CROSSJOIN({[Years].[2024], [Years].[2025]}, {[Channels].[Retail], [Channels].[Online]}) ON ROWS
  FROM [Sales] WHERE ([Regions].[Europe])'
echo "== olapq mdx: $statement"
cells=$("$bin/olapq" --catalog sales mdx "$statement")
echo "$cells"
say "MDX: Revenue and Margin % in Europe by year and channel:"
# Row tuples (year, channel captions) and the formatted cells, two a row.
awk -F'\t' '/^# axis 1/ { a = 1; next } /^#/ { a = 0 } a && $1 ~ /^[0-9]+$/ { row[$1] = $3 ", " $8 }
  /^# cells/ { c = 1; next } c && $1 ~ /^[0-9]+$/ { cell[$1] = $3 }
  END { for (r = 0; r in row; ++r) printf "%s: %s, %s\n", row[r], cell[2 * r], cell[2 * r + 1] }' <<< "$cells" |
  head -4 | while read -r line; do say "  $line"; done
