#pragma once

#include <optional>
#include <span>
#include <variant>

#include "base/unique_function.h"
#include "framework/app/action_listeners.h"
#include "framework/platform/platform_input.h"

namespace brix {

class App;
class ElementWindow;

// Every pointer event the window hands its frame's mouse listeners; each listener acts on
// the kinds it knows and ignores the others.
using MouseEvent =
    std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, PinchEvent,
                 FileDropEvent, LongPressEvent, MousePressureEvent, TouchDragEvent, GestureEvent>;

// A listener of the frame being built: it hears every pointer event of the frame, first in
// the capture phase (in registration order), then in the bubble phase (in reverse).
using MouseListener = base::UniqueFunction<void(const MouseEvent&, DispatchPhase, ElementWindow&, App&)>;

// The pointer events of the platform's input, as the frame's listeners hear them.
std::optional<MouseEvent> as_mouse_event(const PlatformInputEvent& event);

// Hands the event to a rendered frame's listeners: in the capture phase in order, then in
// the bubble phase in reverse, each pass stopping once the App no longer lets the event
// propagate. The caller
// readies propagation and the default before.
void dispatch_mouse_event(std::span<MouseListener> listeners, const MouseEvent& event, ElementWindow& window, App& app);

}  // namespace brix
