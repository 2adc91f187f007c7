#!/usr/bin/env bash
# Runs what the built tree can do on the sample data and says where results are.
set -euo pipefail
build=$1
bin=$build/bin
echo "Vorquay build: $bin"
echo "Deliverables built:"
for lib in libzrrcdll.so libkx_vzsdk.so libzrdsbw32.so libzrdsxp32.so; do
  if [ -f "$bin/$lib" ]; then
    printf '  %-16s %s exported symbols\n' "$lib" "$(nm -D --defined-only "$bin/$lib" | grep -c ' T ' || true)"
  fi
done
shopt -s nullglob
for step in "$(dirname "$0")"/demo.d/*.sh; do
  bash "$step" "$build"
done
