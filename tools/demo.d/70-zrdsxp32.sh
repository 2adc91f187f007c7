#!/usr/bin/env bash
# The sample cube as the Express server stand-in shows it, and one FETCH.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
step "The sample cube as an Express database (xpcmd sales ...)"
shown=$("$bin/xpcmd" sales \
  "limit name to obj(type) eq 'DIMENSION'; fetch obj(data) obj(dimmax) obj(period) labeled" \
  "limit name to obj(type) eq 'RELATION'; fetch obj(data) obj(dims) labeled" \
  "limit name to obj(type) eq 'VARIABLE' or obj(type) eq 'FORMULA'; fetch obj(type) obj(data) obj(dims) labeled" \
  "allstat; limit YEAR to '2025'; limit LINE to 'Bikes'" \
  "FETCH TOTAL(REVENUE QUARTER TYPE) USING <QUARTER TYPE>")
echo "$shown"
say "dimensions: $(awk '/^-- block/ { b++ } b == 1 && / : / { printf "%s%s", sep, $1; sep = ", " }' <<< "$shown")"
say "Bikes revenue 2025 by type (FETCH TOTAL): $(awk -F' : ' '/^2025 Q[1-4] \| / { split($1, k, " [|] "); s[k[2]] += $2 }
  END { for (t in s) printf "%s %.1f M; ", t, s[t] / 1e6 }' <<< "$shown")"
