#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "host/win/touchpad.h"
#include "host/win/types.h"

namespace host::win::detail {

// A touch-screen finger as XInput 2.2 reports it: it lands, moves and lifts.
struct XTouch {
  xcb_window_t window = 0;
  uint32_t touch_id = 0;  // the server's, unique while the finger is down
  GesturePhase phase = GesturePhase::begin;
  Point client;  // device pixels from the window's origin
  friend bool operator==(const XTouch&, const XTouch&) = default;
};

// The touch an XInput event (of this connection's XInput opcode) reports; none for every
// other event.
std::optional<XTouch> decode_touch(const xcb_ge_generic_event_t* event);

}  // namespace host::win::detail
