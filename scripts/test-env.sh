#!/usr/bin/env bash
# Runs a command inside the peers the tests talk to: a private D-Bus session with a
# Secret Service (gnome-keyring), a private bus in place of the system bus, and an X server
# (Xvfb) of its own, with the session's accessibility bus.
set -euo pipefail
if [ -z "${KIVORA_IN_TEST_ENV:-}" ]; then
  export KIVORA_IN_TEST_ENV=1
  exec dbus-run-session -- "$0" "$@"
fi
# Inside the private bus: unlock a throw-away keyring and start the X server.
export XDG_RUNTIME_DIR="$(mktemp -d /tmp/kivora-run.XXXXXX)"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'test' | gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1 || true
systembusfile="$XDG_RUNTIME_DIR/system-bus"
dbus-daemon --session --nofork --print-address=6 6>"$systembusfile" >/dev/null 2>&1 &
systembus_pid=$!
displayfile="$XDG_RUNTIME_DIR/display"
# Without key auto-repeat: a test held up between faking a key's press and its release would
# otherwise receive repeats it never typed. Every test of a parallel run shares this server, each
# with helpers (xdotool, zenity, window managers) of its own: room for more clients than the
# default 256, so that a connection is never refused for want of a slot; and no reset when the
# last client leaves, which would refuse the next one while the server starts over.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -r -noreset -maxclients 2048 5>"$displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid $systembus_pid 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && [ -s "$systembusfile" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$displayfile")"
export DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$systembusfile")"
# What the session bus starts on demand inherits its environment, made before this run's
# runtime folder and display existed: the accessibility bus then kept its socket under ~/.cache,
# shared by every run at once, and one run's bus knocked out another's.
dbus-update-activation-environment XDG_RUNTIME_DIR DISPLAY
# The accessibility bus starts now, once: left to the first assistive tools, several starting
# together on a loaded machine raced its activation and some gave up on "Couldn't connect to
# accessibility bus".
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 || true
"$@"
