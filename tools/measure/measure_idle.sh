#!/usr/bin/env bash
# Measures the built client on a private Xvfb against the demo service, with a throw-away
# profile: the time from exec to the first wallpaper set (from the log's time stamps), the
# resident and proportional memory and the threads after a minute idle, and the wake-ups per
# second while idle (the times its threads went to sleep over 30 s: voluntary context switches;
# those the scheduler forced on a busy machine are no wake-ups), each thread that woke named
# with its count.
# With ROTATIONS=N the wallpaper changes every minute instead, and the memory is printed after
# every tenth change up to N (the growth a day of rotations would show), and again 50 s later,
# once the idle trim has run.
# With STACKS=file the stacks of all threads are written to the file at the end.
# Usage: tools/measure/measure_idle.sh [build folder]   (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
idle_seconds="${IDLE_SECONDS:-60}"
sample_seconds="${SAMPLE_SECONDS:-30}"
rotations="${ROTATIONS:-0}"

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

rotate=""
[ "$rotations" -gt 0 ] && rotate=', "rotate_minutes": 1'
printf '{"site_url": "%s", "designer": "aurora", "subscriptions": ["aurora-world", "aurora-tech"]%s}' \
  "$site" "$rotate" >"$profile/config/kivora/config.json"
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

memory() {
  local rss pss
  rss="$(awk '/^VmRSS/ {print $2}' /proc/$kivora/status)"
  pss="$(awk '/^Pss:/ {print $2}' /proc/$kivora/smaps_rollup)"
  echo "resident ${rss} kB, proportional ${pss} kB, $(ls /proc/$kivora/task | wc -l) threads"
}

# "name tid switches" for every thread.
switches() {
  for task in /proc/"$kivora"/task/*; do
    awk -v name="$(cat "$task/comm" 2>/dev/null)" -v tid="${task##*/}" \
      '/^voluntary_ctxt_switches/ {n += $2} END {print name "\t" tid "\t" n + 0}' "$task/status" 2>/dev/null ||
      true
  done
}

changes() { grep -c "INFO  kivora::app: wallpaper: " "$log" || true; }
if [ "$rotations" -gt 0 ]; then
  echo "after 1 wallpaper:              $(memory)"
  for target in $(seq 10 10 "$rotations"); do
    # Ten changes a minute apart, with room for a slow one.
    for _ in $(seq 7200); do
      [ "$(changes)" -gt "$target" ] && break
      sleep 0.1
    done
    n="$(changes)"
    echo "after $n wallpapers:$(printf '%*s' $((15 - ${#n})) '')$(memory)"
    # The idle trim comes 30 to 40 s after a change; the next change a minute after it.
    sleep 50
    echo "  50 s later:                   $(memory)"
  done
  grep -c "set wallpaper: " "$log" | xargs echo "failed changes:"
  exit 0
fi

sleep "$idle_seconds"
echo "after ${idle_seconds} s idle:              $(memory)"
echo "threads by name:                $(for task in /proc/$kivora/task/*; do cat "$task/comm"; done | sort | uniq -c |
  awk '{printf "%s%s x%d", sep, $2, $1; sep = ", "}')"
before="$(switches)"
sleep "$sample_seconds"
after="$(switches)"
total="$(join -t $'\t' -1 2 -2 2 <(echo "$before" | sort -t $'\t' -k2,2) <(echo "$after" | sort -t $'\t' -k2,2) |
  awk -F '\t' '{d = $5 - $3; if (d > 0) printf "  %-16s %-8s %d\n", $2, $1, d; s += d} END {print s + 0}' |
  tee "$profile/woken" | tail -n1)"
echo "wake-ups while idle:            $(echo "$total / $sample_seconds" | bc -l | xargs printf '%.1f')/s"
echo "threads that woke in ${sample_seconds} s (name, id, wake-ups):"
head -n -1 "$profile/woken"
# STACKS=file: what every thread waits in, to tell the threads above apart.
if [ -n "${STACKS:-}" ]; then
  gdb -p "$kivora" -batch -ex "thread apply all bt 14" >"$STACKS" 2>/dev/null || true
fi
