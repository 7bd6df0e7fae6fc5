#!/usr/bin/python3
"""Reads a window of buttons as an assistive tool does, over the accessibility bus, and uses it.

Usage: read_window_of_buttons.py PID

Reports on stdout, one tab-separated line each:
  window  NAME ROLE                                        the process's first window, once it
                                                           shows its content
  node    DEPTH NAME ROLE WINDOW-EXTENTS ACTIONS STATES    every node below it, depth first
  acted   RESULT                                           after "Save" was clicked through its
                                                           action interface
  grabbed RESULT                                           after "Cancel" was asked for the focus
  focused NAME                                             once a node says it holds the focus
Exits 1 when the process or its content does not appear, or the focus does not move, within 20 s.
"""
import sys
import time

import pyatspi

TIMEOUT_S = 20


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


STATES = {pyatspi.STATE_FOCUSABLE: "focusable", pyatspi.STATE_FOCUSED: "focused",
          pyatspi.STATE_SHOWING: "showing", pyatspi.STATE_CHECKED: "checked"}


def states_of(accessible):
    held = accessible.getState()
    return ",".join(name for state, name in STATES.items() if held.contains(state))


def walk(node, depth, found):
    for child in node:
        box = child.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        try:
            action = child.queryAction()
            actions = ",".join(action.getName(i) for i in range(action.nActions))
        except NotImplementedError:
            actions = ""
        say("node", depth, child.name, child.getRoleName(), f"{box.x},{box.y},{box.width},{box.height}", actions,
            states_of(child))
        found[child.name] = child
        walk(child, depth + 1, found)


def main():
    window = window_with_content(int(sys.argv[1]))
    if window is None:
        say("missing")
        return 1
    say("window", window.name, window.getRoleName())
    found = {}
    walk(window, 0, found)
    action = found["Save"].queryAction()
    say("acted", action.doAction([action.getName(i) for i in range(action.nActions)].index("click")))
    say("grabbed", found["Cancel"].queryComponent().grabFocus())
    deadline = time.monotonic() + TIMEOUT_S
    told = None
    while time.monotonic() < deadline:
        for name, node in found.items():
            node.clear_cache()
            if node.getState().contains(pyatspi.STATE_FOCUSED) and name != told:
                told = name
                say("focused", name)
        if told == "Cancel":
            return 0
        time.sleep(0.05)  # the focus shows in the window's next frame
    return 1


if __name__ == "__main__":
    sys.exit(main())
