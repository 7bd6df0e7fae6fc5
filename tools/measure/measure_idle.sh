#!/usr/bin/env bash
# Measures the built client on a private Xvfb against the demo service, with a throw-away
# profile: the time from exec to the first wallpaper set (from the log's time stamps), the
# resident memory after a minute idle, and the wake-ups per second while idle (context
# switches of all its threads over 30 s).
# Usage: tools/measure/measure_idle.sh [build folder]   (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
idle_seconds="${IDLE_SECONDS:-60}"
sample_seconds="${SAMPLE_SECONDS:-30}"

profile="$(mktemp -d)"
mkdir -p "$profile/config/kivora" "$profile/data" "$profile/runtime" "$profile/home"
chmod 700 "$profile/runtime"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$profile"
}
trap cleanup EXIT

coproc DEMO { exec "$build/tools/demo_service/kivora_demo_service" --port 0; }
pids+=("$DEMO_PID")
read -r port <&"${DEMO[0]}"
site="http://127.0.0.1:$port"

Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$profile/display" >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 200); do [ -s "$profile/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$profile/display")"

printf '{"site_url": "%s", "designer": "aurora", "subscriptions": ["aurora-world", "aurora-tech"]}' \
  "$site" >"$profile/config/kivora/config.json"
export HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
export XDG_RUNTIME_DIR="$profile/runtime" KIVORA_SIGNIN_URL="$site"
log="$profile/data/kivora/data/logs/kivora.log"

started="$(date +%s.%N)"
"$build/src/kivora" &
kivora=$!
pids+=("$kivora")

for _ in $(seq 600); do grep -q "wallpaper: " "$log" 2>/dev/null && break; sleep 0.05; done
line="$(grep -m1 "wallpaper: " "$log" || true)"
[ -n "$line" ] || { echo "no wallpaper within 30 s; log:" >&2; cat "$log" >&2; exit 1; }
set_at="$(date -d "${line:0:23}" +%s.%N)"
first_log_at="$(date -d "$(head -c 23 "$log")" +%s.%N)"
echo "exec to first wallpaper:        $(echo "($set_at - $started) * 1000" | bc -l | xargs printf '%.0f') ms"
echo "first log line to wallpaper:    $(echo "($set_at - $first_log_at) * 1000" | bc -l | xargs printf '%.0f') ms"

switches() {
  local total=0
  for status in /proc/"$kivora"/task/*/status; do
    local v n
    v="$(awk '/^voluntary_ctxt_switches/ {print $2}' "$status" 2>/dev/null || echo 0)"
    n="$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$status" 2>/dev/null || echo 0)"
    total=$((total + ${v:-0} + ${n:-0}))
  done
  echo "$total"
}

sleep "$idle_seconds"
echo "resident after ${idle_seconds} s idle:    $(awk '/^VmRSS/ {print $2, $3}' /proc/$kivora/status)"
echo "threads:                        $(ls /proc/$kivora/task | wc -l)"
before="$(switches)"
sleep "$sample_seconds"
after="$(switches)"
echo "wake-ups while idle:            $(echo "($after - $before) / $sample_seconds" | bc -l | xargs printf '%.1f')/s"
