#!/usr/bin/env bash
# Who holds the memory the client keeps idle in the tray: the session of measure_tray.sh (the
# settings window opened, closed after 10 s, then TRIM_WAIT idle), with every large mapping
# the client makes recorded with its call stack, and at the end each anonymous mapping of more
# than MIN_KB (default 1024) resident kilobytes, with the blocks mapped inside it that are still
# mapped and the program's frames that asked for them. Blocks the allocator takes from its
# arenas (below its 256 kB threshold) are not seen: they stand under [heap] or an arena.
# Usage: tools/measure/measure_owners.sh [build folder]   (default: build/release)
set -euo pipefail
build="$(cd "${1:-$(dirname "$0")/../../build/release}" && pwd)"
. "$(dirname "$0")/session.sh"

start_desktop
start_demo
write_config '"show_widget": false'
maps="$profile/maps.data"
export_client_environment
# The allocator maps a block of its own from 256 kB; smaller maps are its arenas and stacks.
perf record -q -o "$maps" -e syscalls:sys_enter_mmap --filter 'len > 200000' -e syscalls:sys_exit_mmap \
  -e syscalls:sys_enter_munmap --call-graph dwarf,8192 -- "$build/src/kivora" 2>"$client_errors" \
  >/dev/null &
session_pids+=("$!")
wait_until 'kivora="$(pgrep -f "^$build/src/kivora" | head -n1)"; [ -n "$kivora" ]' 10 ||
  { echo "the client did not start" >&2; exit 1; }
wait_for_settings_window
wait_for_wallpaper
sleep 10
close_settings_window
sleep "${TRIM_WAIT:-45}"
echo "idle in the tray, ${TRIM_WAIT:-45} s after the settings window closed:"
memory
awk -v min="${MIN_KB:-1024}" '/^[0-9a-f]+-[0-9a-f]+ /{range = $1; named = NF >= 6}
  /^Anonymous:/ {if (!named && $2 >= min) print range, $2}' /proc/$kivora/smaps >"$profile/large"
kill -TERM "$kivora"
wait_until '! kill -0 "$kivora"' 10 || true
kivora=""
echo "  anonymous mappings of ${MIN_KB:-1024} kB or more and the blocks still mapped in them:"
echo "      $ perf record -e syscalls:sys_enter_mmap --filter 'len > 200000' -e syscalls:sys_exit_mmap"
echo "        -e syscalls:sys_enter_munmap --call-graph dwarf -- kivora; perf script"
perf script -i "$maps" -F tid,event,trace,sym 2>/dev/null | python3 "$measure_root/tools/measure/map_owners.py" \
  "$profile/large" | sed 's/^/    /'
