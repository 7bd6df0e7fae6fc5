#!/usr/bin/python3
"""Reads one process's windows as an assistive tool does, over the accessibility bus.

Usage: read_accessibility_tree.py PID

Reports on stdout, one tab-separated line each:
  window  NAME ROLE CHILD-COUNT SCREEN-EXTENTS           the first window of the process
  child   NAME ROLE SCREEN-EXTENTS WINDOW-EXTENTS ACTIONS STATES PARENT INDEX
  acted   RESULT                                         after the first child's first action
  grabbed RESULT RESULT                                  after each child was asked to take the focus
  listening                                              once it hears events; then
  event   KIND DETAIL                                    for each event heard, until the focus
                                                         moved (both ways of telling it), the
                                                         window was renamed and a child added
Exits 1 when the process does not appear or the events do not come within 20 s.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT_S = 20


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


def extents(accessible, coords):
    box = accessible.queryComponent().getExtents(coords)
    return f"{box.x},{box.y},{box.width},{box.height}"


def application_of(pid):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for app in desktop:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        time.sleep(0.05)  # the application registers on its own time
    return None


def states_of(accessible):
    names = {pyatspi.STATE_FOCUSABLE: "focusable", pyatspi.STATE_FOCUSED: "focused",
             pyatspi.STATE_SHOWING: "showing"}
    held = accessible.getState()
    return ",".join(name for state, name in names.items() if held.contains(state))


def main():
    app = application_of(int(sys.argv[1]))
    if app is None:
        say("missing")
        return 1
    window = app.getChildAtIndex(0)
    say("window", window.name, window.getRoleName(), window.childCount,
        extents(window, pyatspi.DESKTOP_COORDS))
    for child in window:
        action = child.queryAction()
        actions = ",".join(action.getName(i) for i in range(action.nActions))
        say("child", child.name, child.getRoleName(), extents(child, pyatspi.DESKTOP_COORDS),
            extents(child, pyatspi.WINDOW_COORDS), actions, states_of(child), child.parent.name,
            child.getIndexInParent())
    say("acted", window.getChildAtIndex(0).queryAction().doAction(0))
    say("grabbed", *(child.queryComponent().grabFocus() for child in window))

    wanted = {"focused": "Autostart", "focus": "Autostart", "renamed": "Kivora preferences", "added": "Cancel"}
    heard = {}

    pid = int(sys.argv[1])

    def on_event(event):
        # The bus is shared: other test programs' windows speak on it too.
        try:
            if event.source.get_process_id() != pid:
                return
        except GLib.Error:
            return  # a source gone before it could be asked
        if event.type == "object:state-changed:focused" and event.detail1 == 1:
            heard["focused"] = event.source.name
            say("event", "focused", event.source.name)
        elif event.type.startswith("focus"):
            heard["focus"] = event.source.name
            say("event", "focus", event.source.name)
        elif event.type == "object:property-change:accessible-name":
            heard["renamed"] = event.any_data
            say("event", "renamed", event.any_data)
        elif event.type == "object:children-changed:add":
            heard["added"] = event.any_data.name
            say("event", "added", event.any_data.name)
        if all(heard.get(kind) == value for kind, value in wanted.items()):
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused", "focus:",
                                           "object:property-change:accessible-name",
                                           "object:children-changed")
    GLib.timeout_add_seconds(TIMEOUT_S, pyatspi.Registry.stop)
    say("listening")
    pyatspi.Registry.start()
    return 0 if all(heard.get(kind) == value for kind, value in wanted.items()) else 1


if __name__ == "__main__":
    sys.exit(main())
