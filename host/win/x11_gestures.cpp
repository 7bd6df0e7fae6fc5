/*
 * Decodes XInput pinch and swipe events into XGesture values. decode_gesture picks the event
 * family from event_type, derives the phase from it, and has common fill the fields both families
 * share; a pinch then adds its scale. No state is kept between events.
 */
#include "host/win/x11_gestures.h"

#include <xcb/xinput.h>

namespace host::win::detail {
namespace {

// 16.16 fixed point: the raw value 98304 becomes 98304 / 65536 = 1.5.
float fixed(xcb_input_fp1616_t v) { return static_cast<float>(v) / 65536.0f; }

template <class Event>
XGesture common(const Event& e, GesturePhase phase) {
  return {.window = e.event, .device = e.sourceid, .phase = phase, .dx = fixed(e.delta_x), .dy = fixed(e.delta_y)};
}

}  // namespace

std::optional<XGesture> decode_gesture(const xcb_ge_generic_event_t* event) {
  switch (event->event_type) {
    case XCB_INPUT_GESTURE_PINCH_BEGIN:
    case XCB_INPUT_GESTURE_PINCH_UPDATE:
    case XCB_INPUT_GESTURE_PINCH_END: {
      // Begin, update and end share one wire layout, so the begin struct reads all three.
      const auto& e = *reinterpret_cast<const xcb_input_gesture_pinch_begin_event_t*>(event);
      GesturePhase phase = e.event_type == XCB_INPUT_GESTURE_PINCH_BEGIN    ? GesturePhase::begin
                           : e.event_type == XCB_INPUT_GESTURE_PINCH_UPDATE ? GesturePhase::update
                                                                            : GesturePhase::end;
      XGesture g = common(e, phase);
      g.scale = fixed(e.scale);
      return g;
    }
    case XCB_INPUT_GESTURE_SWIPE_BEGIN:
    case XCB_INPUT_GESTURE_SWIPE_UPDATE:
    case XCB_INPUT_GESTURE_SWIPE_END: {
      const auto& e = *reinterpret_cast<const xcb_input_gesture_swipe_begin_event_t*>(event);
      GesturePhase phase = e.event_type == XCB_INPUT_GESTURE_SWIPE_BEGIN    ? GesturePhase::begin
                           : e.event_type == XCB_INPUT_GESTURE_SWIPE_UPDATE ? GesturePhase::update
                                                                            : GesturePhase::end;
      // scale keeps its default of 1.
      return common(e, phase);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace host::win::detail
