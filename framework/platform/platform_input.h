#pragma once

#include <variant>

#include "framework/platform/keystroke.h"

namespace brix {

struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;
};

struct KeyUpEvent {
  Keystroke keystroke;
};

struct ModifiersChangedEvent {
  Modifiers modifiers;
};

// An input event a native window hands to the framework.
using PlatformInputEvent = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent>;

// What the dispatch of an input event tells the platform.
struct DispatchEventResult {
  // The event went unhandled far enough that the platform may handle it too.
  bool propagate = false;
  // A handler asked the platform not to do what it does by default with the event.
  bool default_prevented = false;
  friend bool operator==(const DispatchEventResult&, const DispatchEventResult&) = default;
};

}  // namespace brix
