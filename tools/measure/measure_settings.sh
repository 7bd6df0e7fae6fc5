#!/usr/bin/env bash
# The client's settings window open and idle (the pointer away from it, nothing changing):
# over a minute, the frames presented into the window (counted by the X server) and the frames
# the client drew, its processor use and the threads that used it.
# The window opens on the Designers page, whose tiles turn to their next preview picture every
# 2.6 s by design; PAGE=general switches to the General page first (a click on its rail entry),
# where nothing changes by itself.
# Usage: tools/measure/measure_settings.sh [build folder]   (default: build/release)
# IDLE_SECONDS (default 60) sets the span.
set -euo pipefail
build="$(cd "${1:-$(dirname "$0")/../../build/release}" && pwd)"
. "$(dirname "$0")/session.sh"

start_settings_session
if [ "${PAGE:-designers}" = general ]; then
  # The rail's fourth entry of its top group.
  xdotool mousemove --window "$settings_window" 100 182 click 1 mousemove 2 2
fi
# The view data, the designers' pictures and the first refresh's last changes come to rest.
sleep 15
seconds="${IDLE_SECONDS:-60}"
echo "the settings window open and idle on its ${PAGE:-designers} page:"
frames_over "$settings_window" "$seconds" >"$profile/frames" &
counting=$!
cpu_over "$seconds"
wait "$counting"
cat "$profile/frames"
memory
