#!/usr/bin/env bash
# Line charts with trend lines: a series with its mean, standard-deviation
# and linear trends and another with a quadratic trend, with their equation
# labels; and a scrolled window of a longer series whose lines were
# precalculated over the whole data.
set -euo pipefail
bin=$1/bin
[ -x "$bin/trend_image_dump" ] || exit 0
out=$1/demo/trend_charts
mkdir -p "$out"
"$bin/trend_image_dump" "$out"
echo
echo "== Trend lines (trend_image_dump)"
echo "  $out/trends.gif: mean, standard-deviation, linear and quadratic trends with their labels"
echo "  $out/scrolled.gif: eight groups scrolled twelve into forty, lines of the whole data"
echo "  fit results read through attribute 42: $out/fits.txt"
