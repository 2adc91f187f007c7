#!/usr/bin/env bash
# The sample cube as the data-server client answers it, and one cell
# request over it.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
step "The sample cube through the data-server client (cubeinfo sales)"
"$bin/cubeinfo" sales > "$1/demo/cubeinfo.txt"
cat "$1/demo/cubeinfo.txt"
wrote text "$1/demo/cubeinfo.txt"
say "$(sed -n 1p "$1/demo/cubeinfo.txt" | sed 's/ (.*//'): $(sed -n 3p "$1/demo/cubeinfo.txt")"
say "dimensions: $(awk '/^  [A-Z][a-z]+ +id/ { printf "%s%s", sep, $1; sep = ", " }' "$1/demo/cubeinfo.txt")"
# Context: every root and Revenue. Cells: the whole cube; France (1081);
# Bikes (1036) over the whole, as a share; Margin % (1102) of 2024 (1001).
request="1b 01  1c 39040000 1b 01  1c 0c040000 1b 1b 05 01  1c e9030000 1c 4e040000 1b 01"
echo "cubeinfo --xquery '$request'"
cells=$("$bin/cubeinfo" --xquery "$request")
echo "$cells"
values=($(awk '{ print $NF }' <<< "$cells"))
say "one cell request: Revenue $(thousands "${values[0]}"), of it France $(thousands "${values[1]}")," \
    "Bikes' share $(percent "${values[2]}"), Margin % in 2024 $(percent "${values[3]}")"
