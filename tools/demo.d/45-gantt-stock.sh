#!/usr/bin/env bash
# A Gantt chart of a small project plan and a high-low chart of a week's
# prices exported by the chart engine's C host, and candlesticks and
# high-low bars with open and close ticks drawn through the internal
# interface by the image check that decodes them.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
if [ ! -x "$bin/chartexport" ]; then exit 0; fi
out=$1/demo/chartexport
mkdir -p "$out"
step "Gantt and stock charts (chartexport)"
# Each task's (start week, weeks) per phase, side by side in its line.
plan=$out/project_plan.tsv
printf '\tDesign\tDesign\tBuild\tBuild\tRollout\tRollout\n' > "$plan"
printf 'Reports\t1\t3\t4\t6\t10\t2\n' >> "$plan"
printf 'Charts\t2\t4\t6\t5\t11\t3\n' >> "$plan"
cat "$plan"
"$bin/chartexport" --type Gantt --title "Project plan (weeks)" "$plan" "$out/project_plan_Gantt"
say "a project plan, each task's start and duration: $out/project_plan_Gantt.gif"
wrote image "$out/project_plan_Gantt.gif"
# Each day's (high, low) side by side.
prices=$out/week_prices.tsv
printf '\tMon\tMon\tTue\tTue\tWed\tWed\tThu\tThu\tFri\tFri\n' > "$prices"
printf 'VQY\t41.5\t38.2\t43.0\t40.1\t42.2\t39.0\t45.8\t41.7\t44.9\t42.3\n' >> "$prices"
cat "$prices"
"$bin/chartexport" --type OHLClose --title "VQY high and low" "$prices" "$out/week_prices_OHLClose"
say "a week's high and low prices: $out/week_prices_OHLClose.gif"
wrote image "$out/week_prices_OHLClose.gif"
if [ -x "$bin/stock_image_dump" ]; then
  mkdir -p "$out/stock_image_dump"
  "$bin/stock_image_dump" "$out/stock_image_dump"
  wrote image "$out/stock_image_dump"/*.gif
fi
