#!/usr/bin/env bash
# The sample cube as the Express server stand-in shows it, and one FETCH.
set -euo pipefail
bin=$1/bin
echo
echo "== The sample cube as an Express database (xpcmd sales ...)"
"$bin/xpcmd" sales \
  "limit name to obj(type) eq 'DIMENSION'; fetch obj(data) obj(dimmax) obj(period) labeled" \
  "limit name to obj(type) eq 'RELATION'; fetch obj(data) obj(dims) labeled" \
  "limit name to obj(type) eq 'VARIABLE' or obj(type) eq 'FORMULA'; fetch obj(type) obj(data) obj(dims) labeled" \
  "allstat; limit YEAR to '2025'; limit LINE to 'Bikes'" \
  "FETCH TOTAL(REVENUE QUARTER TYPE) USING <QUARTER TYPE>"
