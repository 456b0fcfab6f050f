#!/usr/bin/env bash
# The real-window suite: starts the built program under Xvfb with a D-Bus
# session, driven by WebKitWebDriver, with a fresh temporary data directory,
# and runs window_test.mjs against it. Prints "N passed, N failed" last and
# exits non-zero on any failure.
#
# Usage: tests/window/run.sh [build-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$root/build}")
binary="$build/stackmere"
if [ ! -x "$binary" ]; then
  echo "no program at $binary (build it first)"
  echo "0 passed, 1 failed"
  exit 1
fi

# Re-run inside a display and a private session bus when either is missing,
# so the test never talks to the user's desktop session.
if [ -z "${STACKMERE_WINDOW_ENV:-}" ]; then
  export STACKMERE_WINDOW_ENV=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
fi

# The web translation service is a closed port of this machine: no window
# test reaches the internet, whatever it presses.
export STACKMERE_TRANSLATE_URL="http://127.0.0.1:9"

# Read-aloud in the window and in the look check's serve mode goes to the
# look check's fake speech endpoint on this port, never to the public host.
speech_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
export STACKMERE_SPEECH_URL="http://127.0.0.1:$speech_port"

# shellcheck source=driver_env.sh
source "$here/driver_env.sh"
start_driver stackmere-window

status=0
node "$here/window_test.mjs" "http://127.0.0.1:$port" "$binary" "$XDG_DATA_HOME" || status=$?
if [ "$status" -ne 0 ]; then driver_log_tail; fi
exit "$status"
