#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "host/win/touchpad.h"

namespace host::win::detail {

// Touchpad gestures as XInput 2.4 reports them: two or more fingers that pinch, or three
// or more that swipe.
struct XGesture {
  xcb_window_t window = 0;
  uint16_t device = 0;  // the touchpad
  GesturePhase phase = GesturePhase::begin;
  // The fingers' movement since the last event, device pixels.
  float dx = 0;
  float dy = 0;
  // A pinch's spread relative to its start; 1 for a swipe.
  float scale = 1;
  friend bool operator==(const XGesture&, const XGesture&) = default;
};

// The gesture an XInput event (of this connection's XInput opcode) reports; none for every
// other event. A cancelled gesture ends like a finished one.
std::optional<XGesture> decode_gesture(const xcb_ge_generic_event_t* event);

// The event-mask words that select the gesture events (two words: the last event's bit is
// in the second).
inline constexpr uint32_t kGestureMaskLow = 0xF8000000u;  // pinch begin .. swipe update
inline constexpr uint32_t kGestureMaskHigh = 0x00000001u;  // swipe end

}  // namespace host::win::detail
