#!/usr/bin/env bash
# Builds and runs the fuzz targets of fuzz/ (libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer, compiled with clang in a build of their own).
#
#   tools/run_fuzz.sh [--seeds-only] [build-dir]
#
# With --seeds-only (make test) each target runs once over each of its seeds
# in fuzz/corpus/<target>/, which shows that they build and that no kept
# finding has come back. Otherwise (make fuzz) each target runs for
# FUZZ_SECONDS seconds (default 60) or FUZZ_RUNS executions (default
# 10,000,000), whichever ends first, FUZZ_JOBS targets at a time (default 2).
# New inputs go into <build-dir>/corpus/<target>/, outside the repository;
# every crash, sanitizer report, leak or hang is kept in
# <build-dir>/findings/<target>/. Prints executions and findings per target
# and fails when there is any finding.
#
# The command_args target reads the command table dumped by the program
# (STACKMERE_COMMAND_TABLE, else a dump by $STACKMERE_BINARY or build/stackmere).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seeds_only=0
if [ "${1:-}" = "--seeds-only" ]; then seeds_only=1; shift; fi
build=${1:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-10000000}
jobs=${FUZZ_JOBS:-2}
build_jobs=${JOBS:-2}

compiler=$(command -v clang++-14 || command -v clang++)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -f "$build/build.ninja" ]; then
  # Debug keeps assertions; the fuzz flags raise the optimisation to -O1.
  cmake -S "$root" -B "$build" -G Ninja -DSTACKMERE_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER="$compiler" "${launcher[@]}" >/dev/null
fi
ninja -C "$build" -j "$build_jobs" >/dev/null

targets=()
for corpus in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
for program in "$build"/fuzz/*_fuzz; do
  name=$(basename "$program" _fuzz)
  [ -d "$root/fuzz/corpus/$name" ] || { echo "fuzz target $name has no seeds in fuzz/corpus/$name"; exit 1; }
done

# The argument reader's target reads the real command table from the
# program's own dump of it (the file the page's contract check reads).
if [ -z "${STACKMERE_COMMAND_TABLE:-}" ]; then
  program=${STACKMERE_BINARY:-$root/build/stackmere}
  if [ ! -x "$program" ]; then
    echo "The command_args target needs the program's command table: build the program (make build) or set STACKMERE_COMMAND_TABLE"
    exit 1
  fi
  "$program" --dump-command-table "$build/command_table.json"
  export STACKMERE_COMMAND_TABLE="$build/command_table.json"
fi

# Leaks inside libFuzzer's own start-up are not ours; everything else is.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [ $seeds_only = 1 ]; then
  failed=0
  for name in "${targets[@]}"; do
    log="$build/seeds-$name.log"
    if "$build/fuzz/${name}_fuzz" -runs=0 "$root/fuzz/corpus/$name" >"$log" 2>&1; then
      printf '%-20s ok over %s seeds\n' "$name" "$(ls "$root/fuzz/corpus/$name" | wc -l)"
    else
      printf '%-20s FAILED (see %s)\n' "$name" "$log"
      tail -30 "$log"
      failed=1
    fi
  done
  exit $failed
fi

run_one() {
  local name=$1
  local work="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$work" "$findings"
  # -timeout: an input taking this long is a hang and counts as a finding.
  "$build/fuzz/${name}_fuzz" "$work" "$root/fuzz/corpus/$name" \
    -max_total_time="$seconds" -runs="$runs" -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$build/fuzz-$name.log" 2>&1 || true
}

mkdir -p "$build/findings"
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

total_findings=0
printf '\n%-20s %14s %8s %8s %9s\n' target executions seconds corpus findings
for name in "${targets[@]}"; do
  log="$build/fuzz-$name.log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  found=$(find "$build/findings/$name" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  total_findings=$((total_findings + found))
  printf '%-20s %14s %8s %8s %9s\n' "$name" "${executions:-?}" "${elapsed:-?}" "$(ls "$build/corpus/$name" | wc -l)" "$found"
done
if [ $total_findings -gt 0 ]; then
  echo "Findings kept in $build/findings/; each needs a fix and a regression seed in fuzz/corpus/."
  exit 1
fi
echo "No findings."
