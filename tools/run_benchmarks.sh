#!/usr/bin/env bash
# Runs every benchmark binary of a build, then the page's library and reader
# benchmarks in the browser against that build's program. Each benchmark measures its
# own baseline in the same run and prints the ratio beside it.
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
echo "=== library screen (browser) ==="
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" npm run --silent bench:browser) || status=1
echo "=== readers (browser) ==="
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" node tests/browser/readers.bench.mjs) || status=1
exit $status
