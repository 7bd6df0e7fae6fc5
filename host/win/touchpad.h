#pragma once

#include <cstdint>
#include <optional>

#include "host/win/types.h"

// Touchpad contacts. When fingers start a gesture over a window, the window receives
// pointer_hit_test with the contact's pointer id; every movement of the fingers brings
// pointer_update, and their lifting pointer_up. What the fingers did in between is read
// with take_touchpad_motion, so a reader that falls behind loses nothing.
namespace host::win {

enum class PointerType : uint8_t { pointer = 1, touch = 2, pen = 3, mouse = 4, touchpad = 5 };

// The kind of pointer behind the id, while the layer knows the contact; none otherwise.
std::optional<PointerType> pointer_type(uint32_t pointer_id);

struct TouchpadMotion {
  // The fingers' movement, device pixels.
  float dx = 0;
  float dy = 0;
  // How much the fingers' spread grew: 2 is twice as far apart.
  float scale = 1;
  // The fingers are off the touchpad; the contact is forgotten.
  bool lifted = false;
  friend bool operator==(const TouchpadMotion&, const TouchpadMotion&) = default;
};
// What the contact did since it was last asked; nothing for an unknown contact.
TouchpadMotion take_touchpad_motion(uint32_t pointer_id);

}  // namespace host::win

namespace host::win::detail {

enum class GesturePhase : uint8_t { begin, update, end };

// One report of a touchpad gesture over a window.
struct TouchpadGestureStep {
  WindowHandle window{};
  uint32_t pointer_id = 0;
  GesturePhase phase = GesturePhase::begin;
  // Movement since the last report, device pixels.
  float dx = 0;
  float dy = 0;
  // The fingers' spread relative to the gesture's start.
  float scale = 1;
};
// On the window's thread: notes the step and sends the window its pointer message.
void deliver_touchpad_gesture(const TouchpadGestureStep& step);

// The pointer message of a contact's phase; `on_begin` is how its kind of contact starts.
uint32_t pointer_message(GesturePhase phase, uint32_t on_begin);

}  // namespace host::win::detail
