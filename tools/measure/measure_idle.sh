#!/usr/bin/env bash
# Measures the built client on a desktop of its own against the demo service, with a
# throw-away profile: the time from exec to the first wallpaper set (from the log's time
# stamps), the resident and proportional memory and the threads after a minute idle, and the
# wake-ups per second of each thread while idle, split by what woke it.
# With ROTATIONS=N the wallpaper changes every minute instead, and the memory is printed after
# every tenth change up to N (the growth a day of rotations would show), and again 50 s later,
# once the idle trim has run.
# With STACKS=file the stacks of all threads are written to the file at the end.
# Usage: tools/measure/measure_idle.sh [build folder]   (default: build/release)
set -euo pipefail
build="$(cd "${1:-$(dirname "$0")/../../build/release}" && pwd)"
idle_seconds="${IDLE_SECONDS:-60}"
sample_seconds="${SAMPLE_SECONDS:-30}"
rotations="${ROTATIONS:-0}"
. "$(dirname "$0")/session.sh"

rotate=""
[ "$rotations" -gt 0 ] && rotate='"rotate_minutes": 1'
start_session "$rotate"
wait_for_wallpaper
line="$(grep -m1 "wallpaper: " "$log")"
set_at="$(date -d "${line:0:23}" +%s.%N)"
first_log_at="$(date -d "$(head -c 23 "$log")" +%s.%N)"
milliseconds() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.0f ms", (b - a) * 1000}'; }
echo "exec to first wallpaper:        $(milliseconds "$started" "$set_at")"
echo "first log line to wallpaper:    $(milliseconds "$first_log_at" "$set_at")"

changes() { grep -c "INFO  kivora::app: wallpaper: " "$log" || true; }
if [ "$rotations" -gt 0 ]; then
  echo "after 1 wallpaper:"
  memory
  for target in $(seq 10 10 "$rotations"); do
    # Ten changes a minute apart, with room for a slow one.
    for _ in $(seq 7200); do
      [ "$(changes)" -gt "$target" ] && break
      sleep 0.1
    done
    echo "after $(changes) wallpapers:"
    memory
    # The idle trim comes 30 to 40 s after a change; the next change a minute after it.
    sleep 50
    echo "  50 s later:"
    memory
  done
  grep -c "set wallpaper: " "$log" | xargs echo "failed changes:"
  exit 0
fi

sleep "$idle_seconds"
echo "after ${idle_seconds} s idle:"
memory
echo "threads by name:                $(for task in /proc/$kivora/task/*; do cat "$task/comm"; done | sort | uniq -c |
  awk '{printf "%s%s x%d", sep, $2, $1; sep = ", "}')"
wakeups_over "$sample_seconds"
# STACKS=file: what every thread waits in, to tell the threads above apart.
if [ -n "${STACKS:-}" ]; then
  gdb -p "$kivora" -batch -ex "thread apply all bt 14" >"$STACKS" 2>/dev/null || true
fi
