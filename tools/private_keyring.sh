# Sourced by the test runners once they run inside their own session bus:
# starts a keyring daemon for that bus whose home, data, configuration and
# socket folders all live in one fresh temporary folder, unlocked with an
# empty password, so the Secret Service the tests reach is never the user's
# own keyring. stop_private_keyring ends it and removes the folder; callers
# run it from their exit trap.
#
# Sets STACKMERE_TEST_KEYRING=1 once the daemon owns the Secret Service
# name, so the real-keyring test fails rather than skips when it cannot
# reach it. Without gnome-keyring-daemon this does nothing.

private_keyring_home=""
private_keyring_pid=""

start_private_keyring() {
  command -v gnome-keyring-daemon >/dev/null || return 0
  private_keyring_home=$(mktemp -d /tmp/stackmere-keyring-XXXXXX)
  local home=$private_keyring_home
  mkdir -m 700 "$home/run"
  (printf '\n' | HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
     XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
     exec gnome-keyring-daemon --foreground --unlock --components=secrets \
       --control-directory="$home/run/keyring" >"$home/env" 2>"$home/log") &
  private_keyring_pid=$!
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
      export STACKMERE_TEST_KEYRING=1
      return 0
    fi
    sleep 0.1
  done
  echo "warning: the private keyring did not start:" >&2
  cat "$home/log" >&2 || true
}

stop_private_keyring() {
  if [ -n "$private_keyring_pid" ]; then
    kill "$private_keyring_pid" 2>/dev/null || true
    wait "$private_keyring_pid" 2>/dev/null || true
  fi
  if [ -n "$private_keyring_home" ]; then rm -rf "$private_keyring_home"; fi
  private_keyring_pid=""
  private_keyring_home=""
}
