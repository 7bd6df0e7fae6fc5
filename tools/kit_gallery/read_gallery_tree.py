#!/usr/bin/python3
"""Reads the kit gallery's window as an assistive tool does, over the accessibility bus.

Usage: read_gallery_tree.py PID

Reports on stdout, one tab-separated line each:
  window  NAME ROLE             the process's first window, once it shows its content
  node    NAME ROLE STATES      every named node below it, depth first
  done                          after the last
Exits 1 when the process or its content does not appear within 20 s.
"""
import os
import sys

import pyatspi

# The tool's own steps: waiting for a process's window to show its content, and reporting.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../framework_windows/testing"))
from read_window_of_buttons import say, window_with_content  # noqa: E402

STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_COLLAPSED: "collapsed",
}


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
