#!/usr/bin/env bash
# Runs every test suite against an existing build: the C++ tests (ctest), the
# page's logic tests (Vitest), the browser suite (Playwright driving Debian's
# Chromium against `stackmere --serve`) and the real-window suite (WebKit
# under Xvfb). Starts a display, a D-Bus session and a keyring when missing.
#
# Usage: tools/run_tests.sh [build-dir]
set -euo pipefail

build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)

# Re-run inside a display, a session bus and an unlocked keyring when absent.
if [ -z "${STACKMERE_TEST_ENV:-}" ]; then
  export STACKMERE_TEST_ENV=1
  wrap=()
  if [ -z "${DISPLAY:-}" ]; then wrap+=(xvfb-run -a -s "-screen 0 1920x1080x24"); fi
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then wrap+=(dbus-run-session --); fi
  exec "${wrap[@]}" "$0" "$@"
fi
if command -v gnome-keyring-daemon >/dev/null; then
  eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL
fi

export STACKMERE_BINARY="$build/stackmere"
failed=()

run_suite() {
  local name=$1; shift
  echo "=== $name ==="
  if "$@"; then echo "=== $name: ok ==="; else echo "=== $name: FAILED ==="; failed+=("$name"); fi
}

run_suite "C++ (ctest)" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
run_suite "one-way includes" python3 "$root/tools/check_layers.py" "$root/src"
# The page's wrappers are checked against the backend's command table.
"$build/stackmere" --dump-command-table "$build/command_table.json"
export STACKMERE_COMMAND_TABLE="$build/command_table.json"
run_suite "page logic (vitest)" bash -c "cd '$root/web' && npm test --silent"
run_suite "browser suite" bash -c "cd '$root/web' && npm run --silent test:browser"
if [ -x "$root/tests/window/run.sh" ]; then
  run_suite "real window" "$root/tests/window/run.sh" "$build"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
