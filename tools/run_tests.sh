#!/usr/bin/env bash
# Runs every test suite against an existing build: the C++ tests (ctest), the
# one-way checks of the C++ includes and of the page's imports, the page's
# logic tests (Vitest), the browser suite (Playwright driving Debian's
# Chromium against `stackmere --serve`), the serve-mode load run, the
# real-window suite (WebKit under Xvfb), the fuzz targets over their seeds
# (building their clang build when missing) and the crash harness. Provides
# its own display, D-Bus session and keyring.
#
# Usage: tools/run_tests.sh [build-dir]
set -euo pipefail

build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)

# Every suite runs apart from the user's desktop: always under its own Xvfb
# display and private session bus (even when DISPLAY is set), with a keyring
# daemon whose home, data and socket folders live in a temporary folder that
# is removed afterwards, so no test reads or writes the user's keyrings.
if [ -z "${STACKMERE_TEST_ENV:-}" ]; then
  export STACKMERE_TEST_ENV=1
  unset DBUS_SESSION_BUS_ADDRESS
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
fi

# shellcheck source=private_keyring.sh
source "$root/tools/private_keyring.sh"
trap stop_private_keyring EXIT
start_private_keyring

export STACKMERE_BINARY="$build/stackmere"
failed=()

run_suite() {
  local name=$1; shift
  echo "=== $name ==="
  if "$@"; then echo "=== $name: ok ==="; else echo "=== $name: FAILED ==="; failed+=("$name"); fi
}

run_suite "C++ (ctest)" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
run_suite "one-way includes" python3 "$root/tools/check_layers.py" "$root/src"
run_suite "one-way imports of the page" bash -c "python3 '$root/tools/check_page_layers_test.py' && python3 '$root/tools/check_page_layers.py' '$root/web/src'"
# The page's wrappers are checked against the backend's command table.
"$build/stackmere" --dump-command-table "$build/command_table.json"
export STACKMERE_COMMAND_TABLE="$build/command_table.json"
run_suite "page logic (vitest)" bash -c "cd '$root/web' && npm test --silent"
run_suite "browser suite" bash -c "cd '$root/web' && npm run --silent test:browser"
run_suite "serve-mode load" bash -c "cd '$root/web' && node tests/load/burst.mjs"
if [ -x "$root/tests/window/run.sh" ]; then
  run_suite "real window" "$root/tests/window/run.sh" "$build"
fi
# The fuzz targets (their own clang build) once over their seeds.
run_suite "fuzz targets over their seeds" "$root/tools/run_fuzz.sh" --seeds-only "${STACKMERE_FUZZ_BUILD:-$root/build-fuzz}"
run_suite "crash harness" python3 "$root/tools/crash_harness" --binary "$build/stackmere" --runs 10 --scale 0.25 --jobs 3

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
