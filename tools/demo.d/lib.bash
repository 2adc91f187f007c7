# Helpers of the demo steps (sourced): a step's heading and its readable
# lines go to descriptor 3, the console; the files it wrote are listed.
bin=$1/bin
step() { printf '\n== %s\n' "$*" >&3; printf '\n== %s\n' "$*"; }
say() { printf '  %s\n' "$*" >&3; printf '  %s\n' "$*"; }
# wrote KIND FILE...: image, report, chart, cube or text.
wrote() {
  local kind=$1 f
  shift
  for f in "$@"; do printf '%s\t%s\n' "$kind" "$f" >> "$VQ_DEMO_FILES"; done
}
# A number with thousands separators.
thousands() { printf '%.0f' "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
# A fraction as a percentage with one decimal.
percent() { awk -v v="$1" 'BEGIN { printf "%.1f%%", v * 100 }'; }
