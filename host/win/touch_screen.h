#pragma once

#include <cstdint>

#include "host/win/touchpad.h"
#include "host/win/types.h"

// Touch-screen contacts. A finger that lands on a window brings it pointer_down, its moves
// pointer_update and its lifting pointer_up; each carries the contact's pointer id in the low
// word of wparam and the finger's client position (device pixels) in lparam. Touch pointer
// ids have the high bit of their low word set, so they never meet a touchpad's.
namespace host::win::detail {

inline constexpr uint32_t kTouchPointerBit = 0x8000;

// Whether the id names a touch-screen contact that is still down.
bool is_touch_contact(uint32_t pointer_id);

struct TouchStep {
  WindowHandle window{};
  uint32_t touch_id = 0;  // the server's, unique while the finger is down
  GesturePhase phase = GesturePhase::begin;
  Point client;  // device pixels
};
// On the window's thread: notes the contact and sends the window its pointer message.
void deliver_touch(const TouchStep& step);

// The pointer id a touch of the server's becomes.
constexpr uint32_t touch_pointer_id(uint32_t touch_id) { return kTouchPointerBit | (touch_id & 0x7FFF); }

}  // namespace host::win::detail
