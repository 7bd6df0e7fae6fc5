#!/usr/bin/env bash
# Installs what is needed, builds the client and runs it against the embedded demo service,
# with a profile of its own under build/demo-profile (the user's own settings stay untouched).
# Uses the current X display; without one it starts its own X server with a window manager
# and a tray host, and a VNC server on loopback to look at it. Ctrl+C quits the client the
# orderly way.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The build shows its progress on one line; the compiler's own lines go to the log, whose
# errors are shown when the build fails.
build_log="$root/build/release/build.log"
echo "building (log: $build_log)"
if ! cmake --build build/release -j "$(nproc)" --target kivora kivora_demo_service 2>&1 | tee "$build_log" |
  awk '/^\[[0-9]+\/[0-9]+\]/ { printf "\r  %s", $1; fflush() } END { print "" }'; then
  grep -E -A4 "error|FAILED" "$build_log" | head -60
  echo "the build failed; the whole log is $build_log"
  exit 1
fi

profile="$root/build/demo-profile"
mkdir -p "$profile/config/kivora" "$profile/data" "$profile/runtime"
chmod 700 "$profile/runtime"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

# The helpers run in sessions of their own, so that Ctrl+C reaches the client alone and they
# stay up while it quits.
# The demo service picks a free loopback port and prints it first.
coproc DEMO { exec setsid build/release/tools/demo_service/kivora_demo_service --port 0; }
pids+=("$DEMO_PID")
read -r port <&"${DEMO[0]}"
site="http://127.0.0.1:$port"

if [ -z "${DISPLAY:-}" ]; then
  displayfile="$profile/runtime/display"
  setsid Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$displayfile" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$displayfile")"
  setsid openbox >/dev/null 2>&1 &
  pids+=("$!")
  # A client that maps its first window before the window manager has taken the screen is
  # never framed nor placed: wait for openbox to announce itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  setsid trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
  pids+=("$!")
  # The VNC server takes the first free port from 5900 on and says which.
  vncfile="$profile/runtime/vnc"
  : >"$vncfile"
  setsid x11vnc -display "$DISPLAY" -localhost -autoport 5900 -forever -shared -nopw -quiet \
    >"$vncfile" 2>/dev/null &
  pids+=("$!")
  for _ in $(seq 100); do grep -q '^PORT=' "$vncfile" && break; sleep 0.05; done
  vnc_port="$(sed -n 's/^PORT=//p' "$vncfile")"
  echo "no display: started an X server on $DISPLAY; to see it, point a VNC viewer at 127.0.0.1:${vnc_port:-5900}"
fi

config="$profile/config/kivora/config.json"
if [ ! -f "$config" ]; then
  # A first run is a new user's: it knows only the site, and the settings window opens on the
  # Designers page to pick one.
  printf '{\n  "site_url": "%s"\n}' "$site" >"$config"
else
  # Keep the profile's settings but follow the demo service to its new port.
  sed -i -E "s#\"site_url\": \"[^\"]*\"#\"site_url\": \"$site\"#" "$config"
fi
# Each start of the demo service makes its feeds anew on another port: what the last run
# stored and cached names addresses that no longer answer, so the run starts from nothing.
rm -rf "$profile/data/kivora/data/state.json" "$profile/data/kivora/data/cache"

export XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_RUNTIME_DIR="$profile/runtime"
export KIVORA_SIGNIN_URL="$site"
echo "log: $profile/data/kivora/data/logs/kivora.log"
# Ctrl+C ends the client's session, which it answers by quitting in order; the script waits for
# that instead of ending with the signal.
trap : INT
# On a display of its own the client gets a session bus of its own too, so that the D-Bus and
# keyring daemons it starts end with it (and keep their chatter off the terminal).
if [ -n "${displayfile:-}" ]; then
  busfile="$profile/runtime/session-bus"
  setsid dbus-daemon --session --nofork --print-address=5 5>"$busfile" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$busfile" ] && break; sleep 0.05; done
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$busfile")"
fi
build/release/src/kivora "$@" &
client=$!
while :; do
  if wait "$client"; then status=0; else status=$?; fi
  # A wait cut short by Ctrl+C says 130 while the client still quits.
  kill -0 "$client" 2>/dev/null || break
done
if [ "$status" -gt 128 ]; then
  if wait "$client"; then status=0; else status=$?; fi
fi
exit "$status"
