#!/usr/bin/env bash
# Runs every benchmark binary of a build. Each benchmark measures its own
# baseline in the same run and prints the ratio beside it.
#
# Usage: tools/run_benchmarks.sh [build-dir] [extra benchmark flags...]
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
status=0
for bench in "$build"/*_bench; do
  [ -x "$bench" ] || continue
  echo "=== $(basename "$bench") ==="
  "$bench" "$@" || status=1
done
exit $status
