#include "framework_windows/mouse_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_windows/testing/window_fixture.h"
#include "host/win/cursor.h"
#include "host/win/keyboard.h"
#include "host/win/messages.h"
#include "host/win/synthetic_input.h"
#include "host/win/test_support.h"

namespace brix_windows {
namespace {

using brix::MouseButton;
using namespace std::chrono_literals;

TEST(ClickCounterTest, CountsPressesOfOneButtonCloseInTimeAndPlace) {
  struct Step {
    MouseButton button;
    win::Point at;
    std::chrono::milliseconds after;  // since the last press
    uint64_t count;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"double and triple",
       {{MouseButton::Left, {10, 10}, 1000ms, 1}, {MouseButton::Left, {12, 10}, 1ms, 2},
        {MouseButton::Left, {12, 12}, 1ms, 3}}},
      {"another button restarts",
       {{MouseButton::Left, {10, 10}, 1000ms, 1}, {MouseButton::Right, {10, 10}, 1ms, 1},
        {MouseButton::Left, {10, 10}, 1ms, 1}}},
      {"back then forward", {{MouseButton::Back, {0, 0}, 1000ms, 1}, {MouseButton::Forward, {0, 0}, 1ms, 1}}},
      {"whole tolerance continues", {{MouseButton::Left, {10, 10}, 1000ms, 1}, {MouseButton::Left, {14, 6}, 1ms, 2}}},
      {"beyond the tolerance", {{MouseButton::Left, {10, 10}, 1000ms, 1}, {MouseButton::Left, {15, 10}, 1ms, 1}}},
      {"the interval itself is too late",
       {{MouseButton::Left, {10, 10}, 1000ms, 1}, {MouseButton::Left, {10, 10}, 500ms, 1}}},
  };
  for (const Case& c : cases) {
    ClickCounter counter;
    for (const Step& step : c.steps) {
      // Move the last press back in time instead of waiting.
      counter.last_click -= step.after;
      EXPECT_EQ(register_click(counter, step.button, step.at), step.count) << c.name;
    }
  }
}

TEST(ClickCounterTest, APressStampedInTheFutureCountsAsNoTimeElapsed) {
  ClickCounter counter;
  register_click(counter, MouseButton::Left, {0, 0});
  counter.last_click += 10s;
  EXPECT_EQ(register_click(counter, MouseButton::Left, {0, 0}), 2u);
}

class MouseEventsTest : public BrixWindowsWindowTest {
 protected:
  WindowsWindow& open_listening(brix::DispatchEventResult answer = {true, false}) {
    WindowsWindow& w = open(request());
    w.on_input([this, answer](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
      events.push_back(std::move(e));
      return answer;
    });
    return w;
  }
  std::vector<brix::PlatformInputEvent> events;
};

TEST_F(MouseEventsTest, AMoveIsSentOnlyWhenThePointerMovedOrAButtonIsHeld) {
  WindowsWindow& w = open_listening();
  w.state()->scale_factor = 2;
  std::vector<bool> hover;
  w.state()->callbacks.hover_status_change.set([&](bool h) { hover.push_back(h); });
  EXPECT_EQ(send(w, msg::mouse_move, 0, msg::pack_point(40, 20)), 1);
  EXPECT_EQ(send(w, msg::mouse_move, 0, msg::pack_point(40, 20)), 1);
  EXPECT_EQ(send(w, msg::mouse_move, msg::mk_right | msg::mk_middle, msg::pack_point(40, 20)), 1);
  ASSERT_EQ(events.size(), 2u);
  const auto& first = std::get<brix::MouseMoveEvent>(events[0]);
  EXPECT_EQ(first.position, (brix::Point<brix::Pixels>{brix::Pixels(20), brix::Pixels(10)}));
  EXPECT_FALSE(first.pressed_button);
  EXPECT_EQ(std::get<brix::MouseMoveEvent>(events[1]).pressed_button, MouseButton::Right);
  EXPECT_EQ(send(w, msg::mouse_leave), 0);
  EXPECT_EQ(hover, (std::vector<bool>{true, false}));
}

TEST_F(MouseEventsTest, AConsumedPressIsHandledAndCarriesItsClickCountToTheRelease) {
  WindowsWindow& w = open_listening({false, false});
  EXPECT_EQ(send(w, msg::left_button_down, msg::mk_left, msg::pack_point(5, 5)), 0);
  EXPECT_EQ(win::capture_window(), w.state()->hwnd);
  EXPECT_EQ(send(w, msg::left_button_down, msg::mk_left, msg::pack_point(6, 5)), 0);
  EXPECT_EQ(send(w, msg::left_button_up, 0, msg::pack_point(6, 5)), 0);
  EXPECT_EQ(send(w, msg::x_button_down, uint64_t{3} << 16, msg::pack_point(6, 5)), 1);  // no such button
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(std::get<brix::MouseDownEvent>(events[1]).click_count, 2u);
  EXPECT_EQ(std::get<brix::MouseUpEvent>(events[2]).click_count, 2u);
  EXPECT_EQ(std::get<brix::MouseUpEvent>(events[2]).button, MouseButton::Left);
}

TEST_F(MouseEventsTest, WheelNotchesBecomeLinesBySetting) {
  struct Case {
    uint32_t message;
    int16_t delta;
    bool shift;
    brix::ScrollLines lines;
  };
  const Case cases[] = {
      {msg::mouse_wheel, 120, false, {0, 3}},
      {msg::mouse_wheel, 120, true, {4, 0}},
      {msg::mouse_wheel, 60, false, {0, 1.5f}},
      {msg::mouse_wheel, -240, false, {0, -6}},
      {msg::mouse_hwheel, 120, false, {-4, 0}},
  };
  WindowsWindow& w = open_listening();
  w.state()->wheel_settings = {.scroll_chars = 4, .scroll_lines = 3};
  for (const Case& c : cases) {
    ASSERT_TRUE(win::inject_key(w.state()->hwnd, win::vk::shift, c.shift).ok());
    pump();
    events.clear();
    uint64_t wparam = static_cast<uint64_t>(static_cast<uint16_t>(c.delta)) << 16;
    EXPECT_EQ(send(w, c.message, wparam, msg::pack_point(300, 300)), 1);
    ASSERT_EQ(events.size(), 1u);
    const auto& wheel = std::get<brix::ScrollWheelEvent>(events[0]);
    EXPECT_EQ(std::get<brix::ScrollLines>(wheel.delta), c.lines) << c.delta << " shift " << c.shift;
    EXPECT_EQ(wheel.touch_phase, brix::TouchPhase::Moved);
  }
}

TEST_F(MouseEventsTest, HitTestingFollowsTheFrameworksWindowControls) {
  struct Case {
    const char* name;
    std::optional<brix::WindowControlArea> area;
    bool hide_title_bar;
    bool movable;
    bool resizable;
    bool maximised;
    win::Point client;
    int64_t expected;  // -1: the default processing
  };
  using brix::WindowControlArea;
  const Case cases[] = {
      {"drag", WindowControlArea::Drag, false, true, true, false, {100, 100}, msg::hit_caption},
      {"drag, fixed window", WindowControlArea::Drag, false, false, true, false, {100, 100}, -1},
      {"max, not resizable", WindowControlArea::Max, false, true, false, false, {100, 100}, msg::hit_caption},
      {"max, neither", WindowControlArea::Max, false, false, false, false, {100, 100}, msg::hit_nowhere},
      {"close", WindowControlArea::Close, false, true, true, false, {100, 100}, msg::hit_close},
      {"top band beats drag", WindowControlArea::Drag, true, true, true, false, {100, 2}, msg::hit_top},
      {"top band, maximised", WindowControlArea::Drag, true, true, true, true, {100, 2}, msg::hit_caption},
      {"top left corner", WindowControlArea::Drag, true, true, true, false, {0, 2}, msg::hit_top_left},
      {"top right corner", WindowControlArea::Drag, true, true, true, false, {790, 2}, msg::hit_top_right},
      {"below the band", WindowControlArea::Drag, true, true, true, false, {100, 9}, msg::hit_caption},
      {"content", std::nullopt, false, true, true, false, {100, 100}, -1},
  };
  for (const Case& c : cases) {
    WindowsWindow& w = open(request());
    NativeWindowState& s = *w.state();
    s.hide_title_bar = c.hide_title_bar;
    s.is_movable = c.movable;
    s.is_resizable = c.resizable;
    w.on_hit_test_window_control([area = c.area] { return area; });
    if (c.maximised) win::show_window(s.hwnd, win::ShowCommand::show_maximized);
    pump();
    win::Point screen = *win::client_to_screen(s.hwnd, c.client);
    int64_t lparam = msg::pack_point(screen.x, screen.y);
    int64_t expected =
        c.expected >= 0 ? c.expected : win::default_window_proc(s.hwnd, msg::nc_hit_test, 0, lparam);
    EXPECT_EQ(send(w, msg::nc_hit_test, 0, lparam), expected) << c.name;
  }
}

TEST_F(MouseEventsTest, AReleasedCaptionButtonActsOnlyWhenItWasPressed) {
  WindowsWindow& w = open_listening();
  bool closing = false;
  w.state()->callbacks.should_close.set([&] {
    closing = true;
    return false;
  });
  pump();
  int64_t at = msg::pack_point(200, 100);
  EXPECT_EQ(send(w, msg::nc_left_button_down, msg::hit_close, at), 0);
  EXPECT_EQ(send(w, msg::nc_left_button_up, msg::hit_close, at), 0);
  ASSERT_TRUE(win::testing::pump_until([&] { return closing; }));
  EXPECT_EQ(send(w, msg::nc_left_button_down, msg::hit_close, at), 0);
  EXPECT_EQ(send(w, msg::nc_left_button_up, msg::hit_max_button, at),
            win::default_window_proc(w.state()->hwnd, msg::nc_left_button_up, msg::hit_max_button, at));
  pump();
  EXPECT_FALSE(win::is_zoomed(w.state()->hwnd));
  EXPECT_FALSE(w.state()->pressed_caption_button);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(MouseEventsTest, TheCursorIsSetInTheClientAreaAndLeftToTheDesktopOnBorders) {
  WindowsWindow& w = open(request());
  win::Cursor ibeam = win::load_cursor(win::CursorShape::ibeam);
  w.state()->current_cursor = ibeam;
  win::set_cursor(win::Cursor{});
  EXPECT_EQ(send(w, msg::set_cursor, w.state()->hwnd.value, msg::hit_client), 0);
  EXPECT_EQ(win::current_cursor(), ibeam);
  win::set_cursor(win::Cursor{});
  int64_t left_border = msg::hit_left;
  EXPECT_EQ(send(w, msg::set_cursor, w.state()->hwnd.value, left_border),
            win::default_window_proc(w.state()->hwnd, msg::set_cursor, w.state()->hwnd.value, left_border));
  EXPECT_EQ(win::current_cursor(), win::Cursor{});
}

}  // namespace
}  // namespace brix_windows
