#!/usr/bin/env bash
# The client started at login ("--autostart", with sources: no settings window) with its
# desktop widget shown and idle (the pointer away from it): over a minute, the frames presented
# into the widget's window and drawn, and the client's processor use with the threads that used
# it.
# Usage: tools/measure/measure_widget.sh [build folder]   (default: build/release)
# IDLE_SECONDS (default 60) sets the span.
set -euo pipefail
build="$(cd "${1:-$(dirname "$0")/../../build/release}" && pwd)"
. "$(dirname "$0")/session.sh"

start_session '"show_widget": true' --autostart
wait_for_widget_window
wait_for_wallpaper
# The wallpaper's news and backdrop reach the widget and its entrance comes to rest.
sleep 15
seconds="${IDLE_SECONDS:-60}"
echo "the widget shown and idle:"
frames_over "$widget_window" "$seconds" >"$profile/frames" &
counting=$!
cpu_over "$seconds"
wait "$counting"
cat "$profile/frames"
memory
