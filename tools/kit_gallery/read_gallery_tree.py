#!/usr/bin/python3
"""Reads the kit gallery's window as an assistive tool does, over the accessibility bus.

Usage: read_gallery_tree.py PID

Reports on stdout, one tab-separated line each:
  window  NAME ROLE             the process's first window, once it shows its content
  node    NAME ROLE STATES      every named node below it, depth first
  done                          after the last
Exits 1 when the process or its content does not appear within 20 s.
"""
import sys
import time

import pyatspi

TIMEOUT_S = 20
STATES = {pyatspi.STATE_FOCUSABLE: "focusable", pyatspi.STATE_CHECKED: "checked"}


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


def window_with_content(pid):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for app in desktop:
            if app is None or app.get_process_id() != pid or app.childCount == 0:
                continue
            window = app.getChildAtIndex(0)
            window.clear_cache()
            if window.childCount > 0:
                return window
        time.sleep(0.05)  # the window builds its tree on its next frame
    return None


def walk(node):
    for child in node:
        if child.name:
            held = child.getState()
            states = ",".join(name for state, name in STATES.items() if held.contains(state))
            say("node", child.name, child.getRoleName(), states)
        walk(child)


def main():
    window = window_with_content(int(sys.argv[1]))
    if window is None:
        say("missing")
        return 1
    say("window", window.name, window.getRoleName())
    walk(window)
    say("done")
    return 0


if __name__ == "__main__":
    sys.exit(main())
