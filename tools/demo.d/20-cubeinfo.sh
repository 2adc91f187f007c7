#!/usr/bin/env bash
# Shows the sample cube as the data-server client answers it, and one cell
# request over it.
set -euo pipefail
bin=$1/bin
echo
echo "== Sample cube through the data-server client (cubeinfo)"
"$bin/cubeinfo" sales
echo "Cube file: $bin/data/cubes/sales.mdc (from data/cubes/sales.sql)"
echo
# Context: every root and Revenue. Cells: the whole cube; France (1081);
# Bikes (1036) over the whole, as a share; Margin % (1102) of 2024 (1001).
request="1b 01  1c 39040000 1b 01  1c 0c040000 1b 1b 05 01  1c e9030000 1c 4e040000 1b 01"
echo "== One cell request (cubeinfo --xquery '$request')"
"$bin/cubeinfo" --xquery "$request"
