#!/usr/bin/env bash
# Shows the sample cube as the data-server client answers it.
set -euo pipefail
bin=$1/bin
echo
echo "== Sample cube through the data-server client (cubeinfo)"
"$bin/cubeinfo" sales
echo "Cube file: $bin/data/cubes/sales.mdc (from data/cubes/sales.sql)"
