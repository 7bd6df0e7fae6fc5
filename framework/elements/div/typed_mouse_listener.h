#pragma once

#include <variant>

#include "framework/elements/mouse_event.h"

namespace brix {

// A frame mouse listener that calls `f(event, phase, window, app)` for events of kind E in
// the phases `accepts` lets through.
template <class E, class F>
MouseListener on_mouse_kind(bool (*accepts)(DispatchPhase), F f) {
  return [accepts, f = std::move(f)](const MouseEvent& event, DispatchPhase phase, ElementWindow& window,
                                     App& app) mutable {
    if (const E* e = std::get_if<E>(&event); e && accepts(phase)) f(*e, phase, window, app);
  };
}
inline bool in_bubble(DispatchPhase phase) { return phase == DispatchPhase::Bubble; }
inline bool in_capture(DispatchPhase phase) { return phase == DispatchPhase::Capture; }
inline bool in_both(DispatchPhase) { return true; }

}  // namespace brix
