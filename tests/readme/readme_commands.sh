#!/usr/bin/env bash
# Runs every host command line of the README's quick start and hosts and
# of docs/limits.md against a build and counts those that do not exit 0, so
# the examples and the limits they show stay true.
# Both files write them indented by four blanks or more, starting with
# "$b/", where b is the program directory; their outputs go to out/ in a
# scratch directory.
set -uo pipefail
readme=$(realpath "$1")
b=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
cd "$work" || exit 1

limits=$(dirname "$readme")/docs/limits.md
commands() { sed -n 's/^ \{4,\}\(\$b\/.*\)$/\1/p'; }
mapfile -t lines < <(awk '/^## /{inside = ($0 ~ /^## (Quick start|The hosts)/)} inside' "$readme" | commands)
if [ ${#lines[@]} -eq 0 ]; then
  echo "no command lines found in the quick start of $readme" >&2
  exit 1
fi
mapfile -t limit_lines < <(commands < "$limits")
if [ ${#limit_lines[@]} -eq 0 ]; then
  echo "no command lines found in $limits" >&2
  exit 1
fi
lines+=("${limit_lines[@]}")
failed=0
for line in "${lines[@]}"; do
  if b=$b bash -c "$line" > log 2>&1; then
    echo "ok: $line"
  else
    status=$?
    echo "FAILED ($status): $line" >&2
    sed 's/^/    /' log >&2
    failed=$((failed + 1))
  fi
done
# The program directory the README sends a reader to after ./run demo or
# ./run test must be the one those presets build.
root=$(dirname "$readme")
rel=${b#"$root"/}
case $rel in
  build/ci/bin|build/release/bin)
    if ! grep -q "\`$rel\` after" "$readme"; then
      echo "FAILED: the README does not name $rel as the program directory" >&2
      failed=$((failed + 1))
    fi ;;
esac
echo "${#lines[@]} command lines, $failed failed"
[ $failed -eq 0 ]
