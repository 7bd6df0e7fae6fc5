#!/usr/bin/env bash
# The client idle in the tray with no window open, after its settings window was opened (the
# start by hand opens it) and closed: its resident and proportional memory once the idle trim
# has run, what holds that memory, and over a minute the wake-ups of each thread, split into
# those a timer made and those another thread or program made.
# Usage: tools/measure/measure_tray.sh [build folder]   (default: build/release)
# IDLE_SECONDS (default 60) sets the span of the wake-up count; TRIM_WAIT (default 45) the wait
# after the close, long enough for the idle trim (30 to 40 s after the last activity).
set -euo pipefail
build="$(cd "${1:-$(dirname "$0")/../../build/release}" && pwd)"
. "$(dirname "$0")/session.sh"

start_settings_session
# The pages' view data and pictures arrive, as a user would look at them.
sleep 10
echo "the settings window open:"
memory
close_settings_window
sleep "${TRIM_WAIT:-45}"
echo "idle in the tray, ${TRIM_WAIT:-45} s after the settings window closed:"
memory
memory_holders
wakeups_over "${IDLE_SECONDS:-60}"
echo "  the timers the program's design keeps running: the widget host's tick every 50 ms (20/s,"
echo "  shown or hidden), the idle trimmer's every 10 s (0.1/s), and while hotspot cards show their"
echo "  breathing steps every 80 ms (12.5/s); each fires on the thread pool's timer thread, which"
echo "  hands it to a worker and on to the main thread. The refresh, rotation and update deadlines"
echo "  are minutes to hours away."
