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

work=$(mktemp -d /tmp/stackmere-window-bench-XXXXXX)
driver_pid=""
cleanup() {
  if [ -n "$driver_pid" ]; then kill "$driver_pid" 2>/dev/null || true; wait "$driver_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
WebKitWebDriver --port="$port" >"$work/driver.log" 2>&1 &
driver_pid=$!
# The driver answers /status once it listens.
for _ in $(seq 1 100); do
  if curl -sf "http://127.0.0.1:$port/status" >/dev/null 2>&1; then break; fi
  sleep 0.1
done

status=0
node "$here/window_bench.mjs" "http://127.0.0.1:$port" "$binary" "$calls" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- driver log ---"
  tail -n 40 "$work/driver.log" || true
fi
exit "$status"
