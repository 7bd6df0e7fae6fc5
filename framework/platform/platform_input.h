#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/keymap/keystroke.h"

namespace brix {

struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;
  // Releasing the held modifiers would change the typed character (AltGr+E gives the euro
  // sign), or the key is a dead key.
  bool character_from_modifiers = false;
};

struct KeyUpEvent {
  Keystroke keystroke;
};

struct ModifiersChangedEvent {
  Modifiers modifiers;
  bool capslock = false;  // Caps Lock is on
};

// A mouse button; the values are the platform's button codes.
enum class MouseButton : uint8_t { Back = 0, Forward = 1, Left = 2, Right = 3, Middle = 4 };

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point<Pixels> position;  // client area, logical pixels
  Modifiers modifiers;
  uint64_t click_count = 1;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point<Pixels> position;
  Modifiers modifiers;
  uint64_t click_count = 1;
};

struct MouseMoveEvent {
  Point<Pixels> position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

// Where a touchpad gesture is: wheel mice report every notch as moved.
enum class TouchPhase : uint8_t { Started, Moved, Ended, Cancelled };

// A scroll amount in logical pixels (touchpads) or in lines (wheel notches).
struct ScrollPixels {
  float x = 0;
  float y = 0;
  friend bool operator==(const ScrollPixels&, const ScrollPixels&) = default;
};
struct ScrollLines {
  float x = 0;
  float y = 0;
  friend bool operator==(const ScrollLines&, const ScrollLines&) = default;
};
using ScrollDelta = std::variant<ScrollPixels, ScrollLines>;

struct ScrollWheelEvent {
  Point<Pixels> position;
  ScrollDelta delta;
  Modifiers modifiers;
  TouchPhase touch_phase = TouchPhase::Moved;
};

struct PinchEvent {
  Point<Pixels> position;
  float delta = 0;  // the scale's relative change: new scale / last scale - 1
  TouchPhase phase = TouchPhase::Moved;
  Modifiers modifiers;
};

// Files dragged from another program over a window: entered with their paths, pending while
// the drag moves, submitted when dropped, exited when the drag leaves, ended when the source
// gave the drag up elsewhere.
enum class FileDropPhase : uint8_t { Entered = 0, Pending = 1, Submit = 2, Exited = 3, Ended = 4 };

struct FileDropEvent {
  FileDropPhase phase = FileDropPhase::Exited;
  Point<Pixels> position;          // client area, logical pixels; none when exited
  std::vector<std::string> paths;  // with entered only
};

// A force-sensing touchpad's press: how hard, and the click stage that reached.
struct MousePressureEvent {
  float pressure = 0;
  uint8_t stage = 0;
  Point<Pixels> position;
  Modifiers modifiers;
};

// The pointer left the window.
struct MouseExitEvent {
  Point<Pixels> position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

// Where a touch gesture is.
enum class GesturePhase : uint8_t { Began = 0, Changed = 1, Ended = 2, Cancelled = 3 };

// A finger held on the screen: `phase` 0 when the hold is recognised, 1 while it lasts, 2 and
// 3 when it ends (lifted or cancelled). `start_position` is where the finger came down.
struct LongPressEvent {
  Point<Pixels> position;
  uint8_t phase = 0;
  Point<Pixels> start_position{};
};

// A touch a listener claimed for dragging: where it is now and where it started.
struct TouchDragEvent {
  Point<Pixels> position;
  Point<Pixels> start_position;
  GesturePhase phase = GesturePhase::Began;
};

// A gesture the platform recognised itself, carried to the listeners as it came.
struct GestureEvent {
  Point<Pixels> position;
  std::array<uint8_t, 8> data{};
};

// One finger's contact with a touch screen.
struct TouchEvent {
  uint64_t touch_id = 0;
  GesturePhase phase = GesturePhase::Began;
  Point<Pixels> position;  // client area, logical pixels
};

// An input event a native window hands to the framework.
using PlatformInputEvent = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, FileDropEvent, MouseDownEvent,
                                        MouseUpEvent, MouseMoveEvent, ScrollWheelEvent, PinchEvent, MousePressureEvent,
                                        MouseExitEvent, LongPressEvent, TouchDragEvent, GestureEvent, TouchEvent>;

// What the dispatch of an input event tells the platform.
struct DispatchEventResult {
  // The event went unhandled far enough that the platform may handle it too.
  bool propagate = false;
  // A handler asked the platform not to do what it does by default with the event.
  bool default_prevented = false;
  friend bool operator==(const DispatchEventResult&, const DispatchEventResult&) = default;
};

}  // namespace brix
