#!/usr/bin/env bash
# Line charts with trend lines: a series with its mean, standard-deviation
# and linear trends and another with a quadratic trend, with their equation
# labels; and a scrolled window of a longer series whose lines were
# precalculated over the whole data.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
[ -x "$bin/trend_image_dump" ] || exit 0
out=$1/demo/trend_charts
mkdir -p "$out"
"$bin/trend_image_dump" "$out"
step "Trend lines (trend_image_dump)"
say "$out/trends.gif: mean, standard-deviation, linear and quadratic trends with their labels"
say "$out/scrolled.gif: eight groups scrolled twelve into forty, lines of the whole data"
say "fit results read through attribute 42: $out/fits.txt"
wrote image "$out/trends.gif" "$out/scrolled.gif"
wrote text "$out/fits.txt"
