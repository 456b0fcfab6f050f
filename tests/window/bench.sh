#!/usr/bin/env bash
# Window timings (not part of `make test`): starts the built program under
# Xvfb with a D-Bus session, driven by WebKitWebDriver, with a fresh
# temporary data directory, and prints how long the window takes from launch
# to showing the health check, and what 200 round trips through the real
# page bridge cost. Prints numbers only; nothing here passes or fails on time.
#
# Usage: tests/window/bench.sh [build-dir] [round-trips]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$root/build}")
calls="${2:-200}"
binary="$build/stackmere"
if [ ! -x "$binary" ]; then
  echo "no program at $binary (build it first)" >&2
  exit 1
fi

# Re-run inside a display and a private session bus when either is missing,
# so the program never talks to the user's desktop session.
if [ -z "${STACKMERE_WINDOW_ENV:-}" ]; then
  export STACKMERE_WINDOW_ENV=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
fi

# shellcheck source=driver_env.sh
source "$here/driver_env.sh"
start_driver stackmere-window-bench

status=0
node "$here/window_bench.mjs" "http://127.0.0.1:$port" "$binary" "$calls" || status=$?
if [ "$status" -ne 0 ]; then driver_log_tail; fi
exit "$status"
