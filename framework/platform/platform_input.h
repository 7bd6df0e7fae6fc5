#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "framework/geometry.h"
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

// Files dragged from another program over a window: entered with their paths, pending while
// the drag moves, submitted when dropped, exited when the drag leaves.
enum class FileDropPhase : uint8_t { Entered = 0, Pending = 1, Submit = 2, Exited = 3 };

struct FileDropEvent {
  FileDropPhase phase = FileDropPhase::Exited;
  Point<Pixels> position;           // client area, logical pixels; none when exited
  std::vector<std::string> paths;   // with entered only
};

// An input event a native window hands to the framework.
using PlatformInputEvent = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, FileDropEvent>;

// What the dispatch of an input event tells the platform.
struct DispatchEventResult {
  // The event went unhandled far enough that the platform may handle it too.
  bool propagate = false;
  // A handler asked the platform not to do what it does by default with the event.
  bool default_prevented = false;
  friend bool operator==(const DispatchEventResult&, const DispatchEventResult&) = default;
};

}  // namespace brix
