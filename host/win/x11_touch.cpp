#include "host/win/x11_touch.h"

#include <xcb/xinput.h>

namespace host::win::detail {

std::optional<XTouch> decode_touch(const xcb_ge_generic_event_t* event) {
  GesturePhase phase;
  switch (event->event_type) {
    case XCB_INPUT_TOUCH_BEGIN:
      phase = GesturePhase::begin;
      break;
    case XCB_INPUT_TOUCH_UPDATE:
      phase = GesturePhase::update;
      break;
    case XCB_INPUT_TOUCH_END:
      phase = GesturePhase::end;
      break;
    default:
      return std::nullopt;
  }
  const auto& e = *reinterpret_cast<const xcb_input_touch_begin_event_t*>(event);
  // 16.16 fixed point; the whole pixel the finger's centre is in.
  return XTouch{.window = e.event, .touch_id = e.detail, .phase = phase, .client = {e.event_x >> 16, e.event_y >> 16}};
}

}  // namespace host::win::detail
