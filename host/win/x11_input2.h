#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "base/pass_key.h"
#include "host/win/input_translator.h"
#include "host/win/scroll_valuators.h"

namespace host::win::detail {

// The pointer through XInput 2: motion and buttons as the core protocol gives them, plus the
// scroll valuators of touchpads and free-spinning wheels, which scroll in steps smaller than
// a notch, (XInput 2.2) touch-screen fingers and (XInput 2.4) the touchpad's pinch and
// swipe gestures. The wheel presses the
// server emulates for those devices are dropped, so nothing scrolls twice. Used under the
// connection's event lock.
struct XGesture;
struct XTouch;

class XInput2 {
 public:
  // None when the server has no XInput 2.1 (smooth scrolling came with it).
  static std::unique_ptr<XInput2> set_up(xcb_connection_t* connection);
  XInput2(base::PassKey<XInput2>, xcb_connection_t* connection, uint8_t opcode, bool touch, bool gestures)
      : connection_(connection), opcode_(opcode), touch_(touch), gestures_(gestures) {}

  // Asks for the window's pointer motion and buttons through XInput 2; any thread.
  void select(xcb_window_t window) const;
  // Handles the event when it is one of this extension's; false otherwise.
  bool handle(const xcb_generic_event_t* event);
  // The pointer entered one of the windows: scroll totals start again.
  void pointer_entered() { scroll_.restart(); }

 private:
  void learn_axes(uint16_t device);
  void deliver_scroll(const PointerEvent& at, const void* event);
  void deliver_gesture(const XGesture& gesture);
  void deliver_touch_event(const XTouch& touch);

  xcb_connection_t* connection_;
  uint8_t opcode_;
  bool touch_;     // the server has XInput 2.2: touch screens report their fingers
  bool gestures_;  // the server has XInput 2.4: touchpads report pinches and swipes
  ScrollValuators scroll_;
  // Where the last motion delivered found the pointer: motion that only scrolls moves nothing.
  Point last_screen_{-1, -1};
  Point last_client_{-1, -1};
};

}  // namespace host::win::detail
