#!/usr/bin/env bash
# Runs every benchmark binary of a build, the page's module benchmarks
# (Vitest), then the page's browser benchmarks (library, mind map, a streamed answer, readers, the
# workspace in split view) against
# that build's program. Each benchmark measures its own baseline in the same run
# and prints the ratio beside it.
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
echo "=== page modules (outline find, note rendering, map layout) ==="
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root/web" && npx vitest bench --run) || status=1
echo "=== library screen (browser) ==="
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" npm run --silent bench:browser) || status=1
echo "=== mind map (browser) ==="
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" node tests/browser/canvas.bench.mjs) || status=1
echo "=== streamed answer (browser) ==="
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" node tests/browser/llm_stream.bench.mjs) || status=1
echo "=== readers (browser) ==="
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" node tests/browser/readers.bench.mjs) || status=1
echo "=== notebook workspace in split view (browser) ==="
(cd "$root/web" && STACKMERE_BINARY="$build/stackmere" node tests/browser/workspace.bench.mjs) || status=1
exit $status
