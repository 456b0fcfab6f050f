#!/usr/bin/env bash
# Window benchmarks (not part of `make test`): start the built program under
# Xvfb with a D-Bus session, driven by WebKitWebDriver, with a fresh
# temporary data directory. The first form prints how long the window takes
# from launch to showing the health check, and what 200 round trips through
# the real page bridge cost; the second the web process's memory with a real
# book open and while it is indexed (book_memory_bench.mjs), for this build
# and, in alternating rounds, for the other binaries given (main's build,
# say); the third how long the program takes to end after its window
# closes, round after round (exit_rounds.mjs). Prints numbers only; nothing
# here passes or fails on time.
#
# Usage: tests/window/bench.sh [build-dir] [round-trips]
#        tests/window/bench.sh [build-dir] book-memory [rounds] [name=binary...]
#        tests/window/bench.sh [build-dir] exit-rounds [rounds]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$root/build}")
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
if [ "${2:-}" = exit-rounds ]; then
  node "$here/exit_rounds.mjs" "http://127.0.0.1:$port" "$binary" "${3:-20}" || status=$?
elif [ "${2:-}" = book-memory ]; then
  node "$here/book_memory_bench.mjs" "http://127.0.0.1:$port" "$driver_pid" "$XDG_DATA_HOME" "${3:-3}" \
    "${@:4}" "this=$binary" || status=$?
else
  node "$here/window_bench.mjs" "http://127.0.0.1:$port" "$binary" "${2:-200}" || status=$?
fi
if [ "$status" -ne 0 ]; then driver_log_tail; fi
exit "$status"
