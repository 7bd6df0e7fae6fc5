#include "host/win/x11_touch.h"

#include <gtest/gtest.h>
#include <xcb/xinput.h>

namespace host::win::detail {
namespace {

// A touch event as the server sends it.
xcb_input_touch_begin_event_t touch(uint16_t type, uint32_t id, float x, float y) {
  xcb_input_touch_begin_event_t e{};
  e.response_type = XCB_GE_GENERIC;
  e.event_type = type;
  e.detail = id;
  e.event = 0x600003;
  e.event_x = static_cast<xcb_input_fp1616_t>(x * 65536);
  e.event_y = static_cast<xcb_input_fp1616_t>(y * 65536);
  e.root_x = e.event_x + (100 << 16);
  return e;
}

std::optional<XTouch> decode(const xcb_input_touch_begin_event_t& e) {
  return decode_touch(reinterpret_cast<const xcb_ge_generic_event_t*>(&e));
}

// Xvfb offers no touch device, so the server's events are built here.
TEST(XTouchTest, FingersAreDecodedAtTheirWindowPixelAndOtherEventsAreNot) {
  using P = GesturePhase;
  struct Case {
    const char* what;
    std::optional<XTouch> got;
    std::optional<XTouch> expected;
  };
  const Case cases[] = {
      {"lands", decode(touch(XCB_INPUT_TOUCH_BEGIN, 5, 10.75f, 20.25f)), XTouch{0x600003, 5, P::begin, {10, 20}}},
      {"moves", decode(touch(XCB_INPUT_TOUCH_UPDATE, 5, 11.5f, 22)), XTouch{0x600003, 5, P::update, {11, 22}}},
      {"lifts", decode(touch(XCB_INPUT_TOUCH_END, 5, 12, 22)), XTouch{0x600003, 5, P::end, {12, 22}}},
      {"left of the window", decode(touch(XCB_INPUT_TOUCH_UPDATE, 6, -0.5f, 3)),
       XTouch{0x600003, 6, P::update, {-1, 3}}},
      {"motion is no touch", decode(touch(XCB_INPUT_MOTION, 5, 1, 1)), std::nullopt},
      {"ownership is no touch", decode(touch(XCB_INPUT_TOUCH_OWNERSHIP, 5, 1, 1)), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }
}

}  // namespace
}  // namespace host::win::detail
