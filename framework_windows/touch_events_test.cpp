#include "framework_windows/touch_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework_windows/testing/window_fixture.h"
#include "host/win/test_support.h"
#include "host/win/touch_screen.h"
#include "host/win/touchpad.h"

namespace brix_windows {
namespace {

using brix::GesturePhase;
using win::detail::TouchStep;

brix::Point<brix::Pixels> at(float x, float y) { return {brix::Pixels(x), brix::Pixels(y)}; }

TEST(TouchEventsTest, PointerMessagesBecomeTouchesInLogicalPixels) {
  struct Case {
    uint32_t message;
    std::optional<GesturePhase> phase;  // none: no touch
  };
  for (const Case& c : {Case{msg::pointer_down, GesturePhase::Began}, Case{msg::pointer_update, GesturePhase::Changed},
                        Case{msg::pointer_up, GesturePhase::Ended}, Case{msg::mouse_move, std::nullopt}}) {
    std::optional<brix::TouchEvent> touch = touch_event_of(c.message, 0x12345, msg::pack_point(40, -20), 2);
    ASSERT_EQ(touch.has_value(), c.phase.has_value()) << c.message;
    if (!touch) continue;
    EXPECT_EQ(touch->phase, *c.phase);
    EXPECT_EQ(touch->touch_id, 0x2345u) << "the pointer id is the low word";
    EXPECT_EQ(touch->position, at(20, -10));
  }
}

class TouchWindowTest : public BrixWindowsWindowTest {
 protected:
  std::vector<brix::TouchEvent> touches;
  WindowsWindow& open_touched() {
    WindowsWindow& w = open(request());
    w.on_input([this](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
      if (auto* touch = std::get_if<brix::TouchEvent>(&e)) touches.push_back(*touch);
      return brix::DispatchEventResult{true, false};
    });
    return w;
  }
};

TEST_F(TouchWindowTest, AFingerReachesTheWindowAsItLandsMovesAndLifts) {
  WindowsWindow& w = open_touched();
  w.state()->scale_factor = 2;
  win::WindowHandle window = w.state()->hwnd;
  win::detail::deliver_touch(TouchStep{window, 7, win::detail::GesturePhase::begin, {40, 20}});
  ASSERT_TRUE(win::testing::pump_until([&] { return touches.size() == 1; }));
  uint32_t id = win::detail::touch_pointer_id(7);
  EXPECT_EQ(win::pointer_type(id), win::PointerType::touch) << "while the finger is down";
  win::detail::deliver_touch(TouchStep{window, 7, win::detail::GesturePhase::update, {60, 30}});
  win::detail::deliver_touch(TouchStep{window, 7, win::detail::GesturePhase::end, {62, 30}});
  // A finger that landed elsewhere is not followed.
  win::detail::deliver_touch(TouchStep{window, 8, win::detail::GesturePhase::update, {1, 1}});
  win::detail::deliver_touch(TouchStep{window, 9, win::detail::GesturePhase::begin, {2, 2}});
  ASSERT_TRUE(win::testing::pump_until([&] { return touches.size() == 4; }));
  EXPECT_EQ(touches[0].phase, GesturePhase::Began);
  EXPECT_EQ(touches[0].position, at(20, 10));
  EXPECT_EQ(touches[1].phase, GesturePhase::Changed);
  EXPECT_EQ(touches[1].position, at(30, 15));
  EXPECT_EQ(touches[2].phase, GesturePhase::Ended);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(touches[i].touch_id, id);
  EXPECT_EQ(touches[3].touch_id, win::detail::touch_pointer_id(9));
  EXPECT_EQ(win::pointer_type(id), std::nullopt) << "forgotten once lifted";
  win::detail::deliver_touch(TouchStep{window, 9, win::detail::GesturePhase::end, {2, 2}});
  ASSERT_TRUE(win::testing::pump_until([&] { return touches.size() == 5; }));
}

}  // namespace
}  // namespace brix_windows
