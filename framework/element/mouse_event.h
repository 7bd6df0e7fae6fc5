#pragma once

#include <optional>
#include <variant>

#include "base/unique_function.h"
#include "framework/app/action_listeners.h"
#include "framework/platform/platform_input.h"

namespace brix {

class App;
class ElementWindow;

// The pointer left the window.
struct MouseExitEvent {
  Point<Pixels> position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

// Every pointer event the window hands its frame's mouse listeners; each listener acts on
// the kinds it knows and ignores the others.
using MouseEvent =
    std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, PinchEvent, FileDropEvent>;

// A listener of the frame being built: it hears every pointer event of the frame, first in
// the capture phase (in registration order), then in the bubble phase (in reverse).
using MouseListener = base::UniqueFunction<void(const MouseEvent&, DispatchPhase, ElementWindow&, App&)>;

}  // namespace brix
