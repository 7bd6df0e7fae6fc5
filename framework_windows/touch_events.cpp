#include "framework_windows/touch_events.h"

#include "framework_windows/events.h"
#include "host/win/messages.h"
#include "host/win/touchpad.h"

namespace brix_windows {

namespace msg = host::win::msg;

std::optional<brix::TouchEvent> touch_event_of(uint32_t message, uint64_t wparam, int64_t lparam, float scale) {
  brix::GesturePhase phase;
  switch (message) {
    case msg::pointer_down:
      phase = brix::GesturePhase::Began;
      break;
    case msg::pointer_update:
      phase = brix::GesturePhase::Changed;
      break;
    case msg::pointer_up:
      phase = brix::GesturePhase::Ended;
      break;
    default:
      return std::nullopt;
  }
  host::win::Point at = msg::unpack_point(lparam);
  return brix::TouchEvent{
      .touch_id = wparam & 0xFFFF,
      .phase = phase,
      .position = {brix::Pixels(static_cast<float>(at.x) / scale), brix::Pixels(static_cast<float>(at.y) / scale)}};
}

std::optional<int64_t> handle_touch_message(NativeWindowState& state, uint32_t message, uint64_t wparam,
                                            int64_t lparam) {
  if (host::win::pointer_type(static_cast<uint32_t>(wparam & 0xFFFF)) != host::win::PointerType::touch)
    return std::nullopt;
  std::optional<brix::TouchEvent> touch = touch_event_of(message, wparam, lparam, state.scale_factor);
  if (!touch) return std::nullopt;
  if (state.callbacks.input.is_set()) send_input_event(state, *touch);
  return 0;
}

}  // namespace brix_windows
