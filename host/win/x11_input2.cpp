/*
 * Turns a connection's XInput 2 events into the layer's pointer, wheel, touch and gesture
 * deliveries. set_up negotiates the version, which decides what select asks for on each window.
 * handle then sorts incoming events: motion yields a move and any scrolling, buttons go out
 * directly, and the rest is tried as a gesture and as a touch. Scrolling depends on the axes of
 * the source device, which are queried on its first motion and dropped again when the device
 * changes.
 */
#include "host/win/x11_input2.h"

#include <xcb/xinput.h>

#include <cstdlib>
#include <vector>

#include "host/win/touch_screen.h"
#include "host/win/x11_connection.h"
#include "host/win/x11_gestures.h"
#include "host/win/x11_touch.h"

namespace host::win::detail {
namespace {

// 32.32 fixed point with a signed whole part and an unsigned fraction: integral -1 with frac
// 0x80000000 is -1 + 0.5 = -0.5.
double fixed_value(xcb_input_fp3232_t v) { return v.integral + v.frac / 4294967296.0; }
// The shift rounds down, not toward zero: 10.75 gives 10, and -0.5 gives -1.
int32_t pixels(xcb_input_fp1616_t v) { return v >> 16; }

// The three touch events go together: the server refuses any one of them alone.
constexpr uint32_t kTouchMask =
    XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE | XCB_INPUT_XI_EVENT_MASK_TOUCH_END;

template <class T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

// The version is tested in steps: below 2.1 there is no object at all, 2.2 adds touch and 2.4 adds
// gestures. A server answering 2.3 gets touch without gestures.
std::unique_ptr<XInput2> XInput2::set_up(xcb_connection_t* connection) {
  // This reply belongs to the connection's cache and must not be freed, unlike the version reply
  // below.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
  if (!extension || !extension->present) return nullptr;
  // The server answers the highest version both sides know.
  XReply<xcb_input_xi_query_version_reply_t> version(
      xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 4), nullptr), &std::free);
  if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
    return nullptr;
  bool touch = version->major_version > 2 || version->minor_version >= 2;
  bool gestures = version->major_version > 2 || version->minor_version >= 4;
  return std::make_unique<XInput2>(base::PassKey<XInput2>(), connection, extension->major_opcode, touch, gestures);
}

// The request is a header followed directly by its mask words, hence the struct that keeps them
// adjacent. The header's length is 2 only with gestures, since only the last gesture bit lies in
// the second word; otherwise that word is not sent.
void XInput2::select(xcb_window_t window) const {
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask[2];
  } selection{
      {XCB_INPUT_DEVICE_ALL_MASTER, static_cast<uint16_t>(gestures_ ? 2 : 1)},
      {XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE |
           XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED | (touch_ ? kTouchMask : 0u) | (gestures_ ? kGestureMaskLow : 0u),
       gestures_ ? kGestureMaskHigh : 0u}};
  xcb_input_xi_select_events(connection_, window, 1, &selection.head);
}

// Waits for the server's reply, so it runs only for a device scroll_ does not know. A failed query
// records an empty list, which also stops further asking until the device is forgotten.
void XInput2::learn_axes(uint16_t device) {
  std::vector<ScrollAxis> axes;
  XReply<xcb_input_xi_query_device_reply_t> reply(
      xcb_input_xi_query_device_reply(connection_, xcb_input_xi_query_device(connection_, device), nullptr),
      &std::free);
  if (reply) {
    for (auto info = xcb_input_xi_query_device_infos_iterator(reply.get()); info.rem;
         xcb_input_xi_device_info_next(&info)) {
      for (auto c = xcb_input_xi_device_info_classes_iterator(info.data); c.rem; xcb_input_device_class_next(&c)) {
        if (c.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
        const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(c.data);
        axes.push_back(
            {scroll->number, scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL, fixed_value(scroll->increment)});
      }
    }
  }
  // Known even without scroll axes, so the device is asked once.
  scroll_.set_axes(device, axes);
}

// Motion events have the button press layout, so the button press accessors read them. The values
// are packed: mask 0b1101 means values[0], values[1] and values[2] belong to valuators 0, 2 and 3.
void XInput2::deliver_scroll(const PointerEvent& at, const void* raw) {
  const auto* e = static_cast<const xcb_input_motion_event_t*>(raw);
  if (!scroll_.knows(e->sourceid)) learn_axes(e->sourceid);
  const uint32_t* mask = xcb_input_button_press_valuator_mask(e);
  int mask_words = xcb_input_button_press_valuator_mask_length(e);
  const xcb_input_fp3232_t* values = xcb_input_button_press_axisvalues(e);
  int value_count = xcb_input_button_press_axisvalues_length(e);
  int next = 0;
  for (int valuator = 0; valuator < mask_words * 32 && next < value_count; ++valuator) {
    if (!(mask[valuator / 32] & (1u << (valuator % 32)))) continue;
    // next advances for every set bit, scroll axis or not; otherwise later values would be read
    // for the wrong valuator.
    double total = fixed_value(values[next++]);
    if (auto turn = scroll_.report(e->sourceid, static_cast<uint16_t>(valuator), total)) {
      PointerEvent wheel = at;
      wheel.kind = turn->horizontal ? PointerKind::horizontal_wheel : PointerKind::wheel;
      wheel.wheel_delta = turn->delta;
      deliver_pointer(wheel);
    }
  }
}

bool XInput2::handle(const xcb_generic_event_t* event) {
  // The top bit only marks events sent by another client, so it is masked off before comparing.
  if ((event->response_type & 0x7F) != XCB_GE_GENERIC) return false;
  const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
  // Every extension's generic events share one response type; the opcode tells them apart.
  if (generic->extension != opcode_) return false;
  switch (generic->event_type) {
    case XCB_INPUT_DEVICE_CHANGED: {
      // Another device drives the pointer now, or a device changed its axes.
      scroll_.forget(reinterpret_cast<const xcb_input_device_changed_event_t*>(event)->sourceid);
      return true;
    }
    case XCB_INPUT_MOTION:
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE:
      break;
    default:
      if (std::optional<XGesture> gesture = decode_gesture(generic)) deliver_gesture(*gesture);
      if (std::optional<XTouch> touch = decode_touch(generic)) deliver_touch_event(*touch);
      return true;
  }
  const auto* e = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
  WindowHandle window = event_window(e->event, "a pointer");
  // An event without a window is still this extension's, so it counts as handled.
  if (!window) return true;
  PointerEvent at{.window = window,
                  .client = {pixels(e->event_x), pixels(e->event_y)},
                  .screen = {pixels(e->root_x), pixels(e->root_y)},
                  .time_ms = e->time};
  if (generic->event_type == XCB_INPUT_MOTION) {
    if (at.screen != last_screen_ || at.client != last_client_) {
      last_screen_ = at.screen;
      last_client_ = at.client;
      at.kind = PointerKind::move;
      deliver_pointer(at);
    }
    // Comes after the move, so a wheel turn is reported where the pointer already is.
    deliver_scroll(at, e);
    return true;
  }
  // Buttons 4 to 7 are the wheel directions. Only emulated ones are dropped; a wheel press without
  // the flag goes on as a button, as does an emulated press of button 1.
  bool emulated = (e->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED) != 0;
  if (emulated && e->detail >= 4 && e->detail <= 7) return true;  // the valuators scrolled already
  deliver_button(at, e->detail, generic->event_type == XCB_INPUT_BUTTON_PRESS);
  return true;
}

void XInput2::deliver_touch_event(const XTouch& touch) {
  WindowHandle window = event_window(touch.window, "a touch");
  if (!window) return;
  deliver_touch({.window = window, .touch_id = touch.touch_id, .phase = touch.phase, .client = touch.client});
}

void XInput2::deliver_gesture(const XGesture& gesture) {
  WindowHandle window = event_window(gesture.window, "a gesture");
  if (!window) return;
  deliver_touchpad_gesture({.window = window,
                            .pointer_id = gesture.device,
                            .phase = gesture.phase,
                            .dx = gesture.dx,
                            .dy = gesture.dy,
                            .scale = gesture.scale});
}

}  // namespace host::win::detail
