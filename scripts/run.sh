#!/usr/bin/env bash
# Installs what is needed, builds the client and runs it against the embedded demo service,
# with a profile of its own under build/demo-profile (the user's own settings stay untouched).
# Uses the current X display, or starts an Xvfb when there is none. Ctrl+C quits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target kivora kivora_demo_service

profile="$root/build/demo-profile"
mkdir -p "$profile/config/kivora" "$profile/data" "$profile/runtime"
chmod 700 "$profile/runtime"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

# The demo service picks a free loopback port and prints it first.
coproc DEMO { exec build/release/tools/demo_service/kivora_demo_service --port 0; }
pids+=("$DEMO_PID")
read -r port <&"${DEMO[0]}"
site="http://127.0.0.1:$port"
echo "demo service at $site"

if [ -z "${DISPLAY:-}" ]; then
  displayfile="$profile/runtime/display"
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$displayfile" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$displayfile")"
  echo "no display: started Xvfb on $DISPLAY"
fi

config="$profile/config/kivora/config.json"
if [ ! -f "$config" ]; then
  # A first run follows the demo's designer "aurora" and two of its channels, so wallpapers
  # come without the settings window.
  printf '{\n  "site_url": "%s",\n  "designer": "aurora",\n  "subscriptions": ["aurora-world", "aurora-tech"]\n}' \
    "$site" >"$config"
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
build/release/src/kivora "$@" &
pids+=("$!")
wait "$!"
