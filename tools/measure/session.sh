# Sourced by the measuring scripts: a desktop of their own (Xvfb, openbox, trayer and a session
# bus), the demo service, a throw-away profile, and the built client on them, with the helpers
# that read what it costs from outside. Everything it starts ends with the script.
#
# The caller sets `build` (a build folder with src/kivora, tools/demo_service and
# tools/measure) and calls start_session with the configuration's JSON members and the client's
# arguments.

measure_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
profile="$(mktemp -d /tmp/kivora-measure.XXXXXX)"
mkdir -p "$profile/config/kivora" "$profile/data" "$profile/runtime" "$profile/home"
chmod 700 "$profile/runtime"
log="$profile/data/kivora/data/logs/kivora.log"
# The client's standard error: with VESK_MEASUREMENTS on, one "frame duration" line per frame
# a window draws.
client_errors="$profile/client.stderr"
session_pids=()
kivora=""

end_session() {
  if [ -n "$kivora" ] && kill -0 "$kivora" 2>/dev/null; then
    kill -TERM "$kivora" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$kivora" 2>/dev/null || break; sleep 0.1; done
  fi
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$profile"
}
trap end_session EXIT

# Waits up to $2 seconds (default 30) for the command $1 to succeed.
wait_until() {
  local tries=$((${2:-30} * 10))
  for _ in $(seq "$tries"); do
    eval "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

start_desktop() {
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$profile/display" >/dev/null 2>&1 &
  session_pids+=("$!")
  wait_until '[ -s "$profile/display" ]' 10 || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$profile/display")"
  dbus-daemon --session --nofork --print-address=5 5>"$profile/bus" >/dev/null 2>&1 &
  session_pids+=("$!")
  wait_until '[ -s "$profile/bus" ]' 10 || { echo "the session bus did not start" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$profile/bus")"
  HOME="$profile/home" openbox >/dev/null 2>&1 &
  session_pids+=("$!")
  # A client mapped before the window manager took the screen is never framed.
  wait_until 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' 10 ||
    { echo "openbox did not start" >&2; exit 1; }
  trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
  session_pids+=("$!")
  wait_until 'xdotool search --class trayer' 10 || { echo "trayer did not start" >&2; exit 1; }
  # The pointer rests in a corner no window of the client takes.
  xdotool mousemove 2 2
}

# The demo service on a free loopback port: sets `site`.
start_demo() {
  coproc DEMO { exec "$build/tools/demo_service/kivora_demo_service" --port 0; }
  session_pids+=("$DEMO_PID")
  local port
  read -r port <&"${DEMO[0]}"
  site="http://127.0.0.1:$port"
}

# config.json following the demo's designer and two of its channels, with the JSON members
# given (such as '"show_widget": false') and those of $EXTRA_CONFIG (such as
# '"show_hotspots": false').
write_config() {
  local extra=""
  [ -n "${1:-}" ] && extra=", $1"
  [ -n "${EXTRA_CONFIG:-}" ] && extra="$extra, $EXTRA_CONFIG"
  printf '{"site_url": "%s", "designer": "aurora", "subscriptions": ["aurora-world", "aurora-tech"]%s}' \
    "$site" "$extra" >"$profile/config/kivora/config.json"
}

# The client, with the given arguments: sets `kivora` (its process) and `started` (when it was
# started, in seconds since the epoch).
# The throw-away profile's folders and the demo's sign-in for whatever starts the client.
export_client_environment() {
  export HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
  export XDG_RUNTIME_DIR="$profile/runtime" KIVORA_SIGNIN_URL="$site" VESK_MEASUREMENTS=1
}

start_client() {
  export_client_environment
  started="$(date +%s.%N)"
  "$build/src/kivora" "$@" 2>"$client_errors" &
  kivora=$!
}

# The desktop, the demo service, config.json with the JSON members $1, and the client with the
# arguments that follow.
start_session() {
  start_desktop
  start_demo
  write_config "$1"
  shift
  start_client "$@"
}

# A session started by hand with the widget hidden: the settings window opens on its own. Waits
# for it and for the first wallpaper.
start_settings_session() {
  start_session '"show_widget": false'
  wait_for_settings_window
  wait_for_wallpaper
}

# Waits for the first wallpaper the client sets.
wait_for_wallpaper() {
  wait_until 'grep -q "wallpaper: " "$log"' 60 || { echo "no wallpaper within 60 s; log:" >&2; cat "$log" >&2; exit 1; }
}

# The mapped X windows of the client whose name is $1 ("" for none): one id a line.
client_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class '^kivora$' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then echo "$id"; fi
  done
  return 0
}

# The settings window's X window, once it is mapped: sets `settings_window`.
wait_for_settings_window() {
  wait_until 'settings_window="$(client_windows "kivora settings" | head -n1)"; [ -n "$settings_window" ]' 30 ||
    { echo "no settings window within 30 s" >&2; exit 1; }
}

# The desktop widget's X window, once it is mapped: the client's window kept below the others.
# Sets `widget_window`.
find_widget_window() {
  local id
  for id in $(client_windows ""); do
    xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_BELOW && { echo "$id"; return 0; }
  done
  return 1
}
wait_for_widget_window() {
  wait_until 'widget_window="$(find_widget_window)"' 30 || { echo "no widget window within 30 s" >&2; exit 1; }
}

# Closes the settings window as its title bar's close button does, through the window manager.
close_settings_window() {
  xdotool windowactivate --sync "$settings_window" key alt+F4
  wait_until '[ -z "$(client_windows "kivora settings")" ]' 10 ||
    { echo "the settings window did not close" >&2; exit 1; }
  xdotool mousemove 2 2
}

# Prints each figure after the command that reads it.
figure() { printf '  %-34s %s\n      $ %s\n' "$1" "$2" "$3"; }

memory() {
  local rss pss
  rss="$(awk '/^VmRSS/ {print $2}' /proc/$kivora/status)"
  pss="$(awk '/^Pss:/ {print $2}' /proc/$kivora/smaps_rollup)"
  figure "resident (VmRSS):" "$(awk -v k="$rss" 'BEGIN {printf "%.1f MB (%d kB)", k / 1024, k}')" \
    "awk '/^VmRSS/' /proc/$kivora/status"
  figure "proportional (Pss):" "$(awk -v k="$pss" 'BEGIN {printf "%.1f MB (%d kB)", k / 1024, k}')" \
    "awk '/^Pss:/' /proc/$kivora/smaps_rollup"
  figure "threads:" "$(ls /proc/$kivora/task | wc -l)" "ls /proc/$kivora/task | wc -l"
}

# What holds the resident set: the allocator's heap and anonymous maps, and each file's pages.
memory_holders() {
  echo "  resident set by mapping, largest first (kB):"
  echo "      $ awk '...' /proc/$kivora/smaps"
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]"; next }
    /^Rss:/ { rss[name] += $2 }
    /^Anonymous:/ { anon[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) printf "%8d %8d  %s\n", rss[n], anon[n], n }' /proc/$kivora/smaps |
    sort -rn | head -n "${1:-12}" | awk '{printf "    %8d  (%d of it private)  %s\n", $1, $2, $3}'
}

# Seconds of processor time the client has used, all threads (ended ones too).
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz}' /proc/$kivora/stat
}

# "tid name nanoseconds-on-cpu" for every thread.
thread_cpu() {
  for task in /proc/"$kivora"/task/*; do
    printf '%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)"
  done
}

# The client's processor use over $1 seconds, with the threads that used it.
cpu_over() {
  local seconds="$1" before after threads_before threads_after
  threads_before="$(thread_cpu)"
  before="$(cpu_seconds)"
  sleep "$seconds"
  after="$(cpu_seconds)"
  threads_after="$(thread_cpu)"
  figure "processor over ${seconds} s:" \
    "$(awk -v a="$before" -v b="$after" -v s="$seconds" 'BEGIN {printf "%.3f %% (%.2f s)", (b - a) * 100 / s, b - a}')" \
    "utime + stime of /proc/$kivora/stat before and after"
  echo "  threads by processor time in those ${seconds} s (ms):"
  echo "      $ cut -d' ' -f1 /proc/$kivora/task/*/schedstat"
  join -t $'\t' <(echo "$threads_before" | sort) <(echo "$threads_after" | sort) |
    awk -F '\t' '{d = ($5 - $3) / 1e6; if (d >= 0.05) printf "%.1f\t%s\t%s\n", d, $2, $1}' | sort -rn | head -n 8 |
    awk -F '\t' '{printf "    %8.1f  %s (%s)\n", $1, $2, $3}'
}

# Frames a window presented over $2 seconds: damage reports the X server made for the window
# $1, and the frames the client drew (its "frame duration" lines), meanwhile.
frames_over() {
  local window="$1" seconds="$2" drawn_before drawn_after reports
  drawn_before="$(grep -c '^frame duration' "$client_errors" || true)"
  reports="$("$build/tools/measure/kivora_damage_count" "$window" "$seconds")"
  drawn_after="$(grep -c '^frame duration' "$client_errors" || true)"
  figure "presented into the window:" "$reports" "$build/tools/measure/kivora_damage_count $window $seconds"
  figure "frames drawn (all windows):" "$((drawn_after - drawn_before))" \
    "grep -c '^frame duration' <client stderr, VESK_MEASUREMENTS=1> (before and after)"
}

# The times the client's threads woke over $1 seconds, each thread with its wake-ups per second
# split by what woke it: a timer (a timeout, a sleep or a timerfd running out: the kernel's
# timer functions on the waking stack), or the thread or program that woke it (another of the
# client's threads, the X server, ...). From the scheduler's waking events, system-wide.
wakeups_over() {
  local seconds="$1" data="$profile/wakeups.data"
  local tids
  tids="$(ls /proc/$kivora/task | tr '\n' ' ')"
  perf record -q -o "$data" -e sched:sched_waking -g -a -- sleep "$seconds" >/dev/null 2>&1
  echo "  wake-ups over ${seconds} s, per thread and by what woke it (per second):"
  echo "      $ perf record -e sched:sched_waking -g -a -- sleep $seconds; perf script"
  perf script -i "$data" -F comm,tid,trace,ip,sym 2>/dev/null | awk -v tids="$tids" -v seconds="$seconds" '
    BEGIN { n = split(tids, list, " "); for (i = 1; i <= n; i++) ours[list[i]] = 1 }
    function finish() {
      if (woken == "") return
      cause = timer ? "timer" : (waker_tid in ours ? "thread " waker : waker)
      count[woken] += 1; by[woken, cause] += 1; causes[cause] = 1
      if (timer) timers += 1
      total += 1
      woken = ""
    }
    /sched:sched_waking|comm=.* pid=[0-9]+ prio=/ {
      finish()
      if (!match($0, /comm=.* pid=[0-9]+ prio=/)) next
      trace = substr($0, RSTART, RLENGTH)
      head = substr($0, 1, RSTART - 1)
      tid = trace; sub(/^.* pid=/, "", tid); sub(/ prio=$/, "", tid)
      if (!(tid in ours)) next
      name = trace; sub(/^comm=/, "", name); sub(/ pid=[0-9]+ prio=$/, "", name)
      woken = name " (" tid ")"
      sub(/[ \t]+$/, "", head); waker_tid = head; sub(/^.*[ \t]/, "", waker_tid)
      waker = head; sub(/[ \t]+[0-9]+$/, "", waker); sub(/^[ \t]+/, "", waker)
      timer = 0
      next
    }
    woken != "" && /hrtimer_wakeup|timerfd_tmrproc|process_timeout|it_real_fn|posix_timer_fn/ { timer = 1 }
    END {
      finish()
      for (w in count) {
        line = sprintf("%8.2f  %-28s", count[w] / seconds, w)
        for (key in by) {
          split(key, part, SUBSEP)
          if (part[1] == w) line = line sprintf("  %s %.2f", part[2], by[key] / seconds)
        }
        print line
      }
      printf "%8.2f  all threads, of them %.2f/s by timers\n", total / seconds, timers / seconds > "/dev/stderr"
    }' 2>"$profile/wakeups.total" | sort -rn | sed 's/^/    /'
  sed 's/^/    /' "$profile/wakeups.total"
  rm -f "$data"
}
