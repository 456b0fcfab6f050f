# Sourced by run.sh and bench.sh once they run inside Xvfb and a private
# session bus: makes a fresh temporary work folder with the data directory
# (XDG_DATA_HOME), starts a private keyring on that bus (so the program's
# Secret Service is never the user's), starts WebKitWebDriver on a free port
# and waits until it listens, and removes all of them when the script exits.
#
# Usage: start_driver <work-folder-prefix>; then $work, $port and
# $driver_pid are set; driver_log_tail prints the end of the driver's log.

# shellcheck source=../../tools/private_keyring.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/private_keyring.sh"

start_driver() {
  work=$(mktemp -d "/tmp/$1-XXXXXX")
  driver_pid=""
  trap stop_driver EXIT
  start_private_keyring

  export XDG_DATA_HOME="$work/data"
  mkdir -p "$XDG_DATA_HOME"

  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
  WebKitWebDriver --port="$port" >"$work/driver.log" 2>&1 &
  driver_pid=$!
  # The driver answers /status once it listens; a loaded machine can take
  # many seconds to start it, so the bound is only a guard against a driver
  # that never comes up.
  for _ in $(seq 1 600); do
    if curl -sf "http://127.0.0.1:$port/status" >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
}

stop_driver() {
  if [ -n "$driver_pid" ]; then kill "$driver_pid" 2>/dev/null || true; wait "$driver_pid" 2>/dev/null || true; fi
  stop_private_keyring
  rm -rf "$work"
}

driver_log_tail() {
  echo "--- driver log ---"
  tail -n 40 "$work/driver.log" || true
}
