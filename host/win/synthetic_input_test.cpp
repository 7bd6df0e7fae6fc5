#include "host/win/synthetic_input.h"

#include <gtest/gtest.h>

#include "host/win/cursor.h"
#include "host/win/keyboard.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace host::win {
namespace {

using testing::pump_until;
using testing::Recorder;
using testing::recording_class;

class HostWinSyntheticInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
    auto made = create_window({.class_name = recording_class(r), .style = style::visible, .bounds = {200, 100, 640, 480}});
    ASSERT_TRUE(made.ok());
    w = *made;
    while (auto m = peek_message()) dispatch_message(*m);
    r->seen.clear();
  }
  void TearDown() override {
    // Leave no key or button down for the next test.
    for (uint32_t key : {vk::shift, vk::control, vk::menu}) (void)inject_key(w, key, false);
    (void)destroy_window(w);
    while (peek_message()) {
    }
  }

  // Pumps until `count` messages of the kind arrived; returns them.
  std::vector<Message> wait_for(uint32_t message, size_t count = 1) {
    EXPECT_TRUE(pump_until([&] { return r->count(message) >= count; }));
    return r->only(message);
  }

  std::shared_ptr<Recorder> r = std::make_shared<Recorder>();
  WindowHandle w;
};

TEST_F(HostWinSyntheticInputTest, MouseMessagesCarryPositionsButtonsAndModifiers) {
  ASSERT_TRUE(inject_mouse_move(w, {30, 40}).ok());
  auto moves = wait_for(msg::mouse_move);
  EXPECT_EQ(msg::unpack_point(moves[0].lparam), (Point{30, 40}));
  EXPECT_EQ(moves[0].wparam, 0u);
  ASSERT_EQ(r->count(msg::set_cursor), 1u);  // offered before the move
  EXPECT_EQ(msg::low_word(r->only(msg::set_cursor)[0].lparam), msg::hit_client);
  EXPECT_EQ(cursor_position(), (Point{230, 140}));

  ASSERT_TRUE(inject_key(w, vk::shift, true).ok());
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::left, true, {31, 41}).ok());
  auto downs = wait_for(msg::left_button_down);
  EXPECT_EQ(downs[0].wparam, msg::mk_left | msg::mk_shift);
  ASSERT_TRUE(inject_mouse_move(w, {35, 45}).ok());
  EXPECT_EQ(wait_for(msg::mouse_move, 2)[1].wparam, msg::mk_left | msg::mk_shift);
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::left, false, {35, 45}).ok());
  EXPECT_EQ(wait_for(msg::left_button_up)[0].wparam, msg::mk_shift);

  ASSERT_TRUE(inject_mouse_button(w, MouseButton::forward, true, {1, 2}).ok());
  EXPECT_EQ(msg::high_word(wait_for(msg::x_button_down)[0].wparam), msg::x_button_forward);
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::forward, false, {1, 2}).ok());

  ASSERT_TRUE(inject_wheel(w, -msg::wheel_notch, false, {10, 10}).ok());
  auto wheel = wait_for(msg::mouse_wheel)[0];
  EXPECT_EQ(static_cast<int16_t>(msg::high_word(wheel.wparam)), -120);
  EXPECT_EQ(msg::unpack_point(wheel.lparam), (Point{210, 110}));  // the wheel reports screen coordinates
  ASSERT_TRUE(inject_wheel(w, msg::wheel_notch, true, {10, 10}).ok());
  EXPECT_EQ(static_cast<int16_t>(msg::high_word(wait_for(msg::mouse_hwheel)[0].wparam)), 120);
}

TEST_F(HostWinSyntheticInputTest, MouseLeaveComesOnlyWhenTrackedAndOnlyOnce) {
  ASSERT_TRUE(inject_mouse_leave(w).ok());
  ASSERT_TRUE(inject_mouse_move(w, {1, 1}).ok());
  wait_for(msg::mouse_move);
  EXPECT_EQ(r->count(msg::mouse_leave), 0u);
  ASSERT_TRUE(track_mouse_leave(w).ok());
  ASSERT_TRUE(inject_mouse_leave(w).ok());
  ASSERT_TRUE(inject_mouse_leave(w).ok());
  ASSERT_TRUE(inject_mouse_move(w, {2, 2}).ok());
  wait_for(msg::mouse_move, 2);
  EXPECT_EQ(r->count(msg::mouse_leave), 1u);
}

TEST_F(HostWinSyntheticInputTest, KeysBecomeKeyMessagesAndTranslateToCharacters) {
  ASSERT_TRUE(inject_key(w, 'A', true).ok());
  ASSERT_TRUE(inject_key(w, 'A', true).ok());  // held: a repeat
  ASSERT_TRUE(inject_key(w, 'A', false).ok());
  auto downs = wait_for(msg::key_down, 2);
  wait_for(msg::key_up);
  EXPECT_EQ(downs[0].wparam, 'A');
  EXPECT_FALSE(msg::key_was_down(downs[0].lparam));
  EXPECT_TRUE(msg::key_was_down(downs[1].lparam));
  EXPECT_EQ(msg::key_scan_code(downs[0].lparam), map_virtual_key('A', KeyMapping::virtual_key_to_scan_code));
  auto chars = wait_for(msg::character, 2);
  EXPECT_EQ(chars[0].wparam, u'a');

  r->seen.clear();
  ASSERT_TRUE(inject_key(w, vk::shift, true).ok());
  ASSERT_TRUE(inject_key(w, '1', true).ok());
  ASSERT_TRUE(inject_key(w, '1', false).ok());
  ASSERT_TRUE(inject_key(w, vk::shift, false).ok());
  EXPECT_EQ(wait_for(msg::character)[0].wparam, u'!');
  EXPECT_EQ(r->only(msg::key_down)[0].wparam, vk::shift);
  wait_for(msg::key_up, 2);  // the loop has taken Shift's release
  EXPECT_EQ(key_state(vk::shift) & 0x80, 0);

  r->seen.clear();
  ASSERT_TRUE(inject_key(w, vk::control, true).ok());
  ASSERT_TRUE(inject_key(w, 'A', true).ok());
  EXPECT_EQ(wait_for(msg::character)[0].wparam, 0x01u);  // Control+A types the control character
  EXPECT_TRUE(key_state(vk::control) & 0x80);
  ASSERT_TRUE(inject_key(w, 'A', false).ok());
  ASSERT_TRUE(inject_key(w, vk::control, false).ok());

  r->seen.clear();
  ASSERT_TRUE(inject_key(w, vk::menu, true).ok());
  ASSERT_TRUE(inject_key(w, vk::f1 + 3, true).ok());
  ASSERT_TRUE(inject_key(w, vk::f1 + 3, false).ok());
  ASSERT_TRUE(inject_key(w, vk::menu, false).ok());
  auto system_downs = wait_for(msg::sys_key_down, 2);
  EXPECT_EQ(system_downs[0].wparam, vk::menu);
  EXPECT_EQ(system_downs[1].wparam, vk::f1 + 3);
  EXPECT_EQ(wait_for(msg::sys_key_up, 2).size(), 2u);
}

TEST_F(HostWinSyntheticInputTest, EachMessageReadsTheKeysAsTheyWereWhenItHappened) {
  // Everything arrives before the loop takes the first message, as a burst read at once.
  struct Seen {
    uint32_t message;
    uint64_t key;
    bool shift;
    bool control;
  };
  std::vector<Seen> seen;
  r->answer = [&](WindowHandle, uint32_t m, uint64_t wp, int64_t) -> std::optional<int64_t> {
    if (m == msg::key_down || m == msg::key_up || m == msg::mouse_move)
      seen.push_back({m, m == msg::mouse_move ? 0 : wp, (key_state(vk::shift) & 0x80) != 0,
                      (keyboard_state()[vk::control] & 0x80) != 0});
    return std::nullopt;
  };
  ASSERT_TRUE(inject_key(w, vk::shift, true).ok());
  ASSERT_TRUE(inject_key(w, 'A', true).ok());
  ASSERT_TRUE(inject_key(w, 'A', false).ok());
  ASSERT_TRUE(inject_key(w, vk::shift, false).ok());
  ASSERT_TRUE(inject_key(w, vk::control, true).ok());
  ASSERT_TRUE(inject_mouse_move(w, {5, 6}).ok());
  ASSERT_TRUE(inject_key(w, vk::control, false).ok());
  wait_for(msg::key_up, 3);
  r->answer = nullptr;

  struct Case {
    uint32_t message;
    uint64_t key;
    bool shift;
    bool control;
  };
  const Case expected[] = {
      {msg::key_down, vk::shift, true, false},   {msg::key_down, 'A', true, false},
      {msg::key_up, 'A', true, false},           {msg::key_up, vk::shift, false, false},
      {msg::key_down, vk::control, false, true}, {msg::mouse_move, 0, false, true},
      {msg::key_up, vk::control, false, false},
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].message, expected[i].message);
    EXPECT_EQ(seen[i].key, expected[i].key);
    EXPECT_EQ(seen[i].shift, expected[i].shift);
    EXPECT_EQ(seen[i].control, expected[i].control);
  }
}

TEST_F(HostWinSyntheticInputTest, PointerMessagesOverTheWindowsOwnFrameBecomeNonClient) {
  // The top 10 rows are the window's title bar, drawn by the application.
  r->answer = [this](WindowHandle, uint32_t m, uint64_t, int64_t lp) -> std::optional<int64_t> {
    if (m != msg::nc_hit_test) return std::nullopt;
    return msg::unpack_point(lp).y - window_rect(w)->y < 10 ? msg::hit_caption : msg::hit_client;
  };
  struct Case {
    Point client;
    bool captured;
    uint32_t message;
    int64_t lparam;  // client point for client messages, screen point for non-client ones
  };
  const Case cases[] = {
      {{5, 5}, false, msg::nc_mouse_move, msg::pack_point(205, 105)},
      {{5, 50}, false, msg::mouse_move, msg::pack_point(5, 50)},
      {{6, 6}, true, msg::mouse_move, msg::pack_point(6, 6)},  // the capture takes it as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.y);
    if (c.captured) set_capture(w);
    r->seen.clear();
    ASSERT_TRUE(inject_mouse_move(w, c.client).ok());
    auto got = wait_for(c.message);
    EXPECT_EQ(got[0].lparam, c.lparam);
    if (c.message == msg::nc_mouse_move) {
      EXPECT_EQ(got[0].wparam, static_cast<uint64_t>(msg::hit_caption));
      ASSERT_EQ(r->count(msg::set_cursor), 1u);
      EXPECT_EQ(msg::low_word(r->only(msg::set_cursor)[0].lparam), msg::hit_caption);
    }
    release_capture();
  }
  r->seen.clear();
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::right, true, {7, 3}).ok());
  EXPECT_EQ(wait_for(msg::nc_right_button_down)[0].wparam, static_cast<uint64_t>(msg::hit_caption));
  ASSERT_TRUE(inject_mouse_button(w, MouseButton::right, false, {7, 30}).ok());
  EXPECT_EQ(msg::unpack_point(wait_for(msg::right_button_up)[0].lparam), (Point{7, 30}));
  r->answer = nullptr;
}

TEST_F(HostWinSyntheticInputTest, ADisabledWindowGetsNoInput) {
  enable_window(w, false);
  ASSERT_TRUE(inject_mouse_move(w, {1, 1}).ok());
  ASSERT_TRUE(inject_key(w, 'B', true).ok());
  ASSERT_TRUE(inject_key(w, 'B', false).ok());
  ASSERT_TRUE(post_message(w, msg::app, 0, 0).ok());
  wait_for(msg::app);
  EXPECT_EQ(r->count(msg::mouse_move), 0u);
  EXPECT_EQ(r->count(msg::key_down), 0u);
  EXPECT_FALSE(inject_mouse_move(WindowHandle{987654}, {0, 0}).ok());
}

TEST_F(HostWinSyntheticInputTest, FocusCloseAndGeometryFromTheWindowSystem) {
  set_active_window(WindowHandle{});
  r->seen.clear();
  ASSERT_TRUE(inject_focus(w, true).ok());
  wait_for(msg::set_focus);
  EXPECT_EQ(active_window(), w);
  ASSERT_TRUE(inject_focus(w, false).ok());
  wait_for(msg::kill_focus);
  EXPECT_FALSE(active_window());

  ASSERT_TRUE(inject_geometry(w, {210, 100, 500, 480}).ok());
  EXPECT_EQ(msg::unpack_point(wait_for(msg::move)[0].lparam), (Point{210, 100}));
  EXPECT_EQ(msg::unpack_point(wait_for(msg::size)[0].lparam), (Point{500, 480}));

  r->answer = [](WindowHandle, uint32_t m, uint64_t, int64_t) -> std::optional<int64_t> {
    if (m == msg::close) return 0;  // the window chooses to stay open
    return std::nullopt;
  };
  ASSERT_TRUE(inject_close(w).ok());
  wait_for(msg::close);
  EXPECT_TRUE(is_window(w));
}

TEST_F(HostWinSyntheticInputTest, SetCursorAppliesToTheWindowWithThePointer) {
  Cursor ibeam = load_cursor(CursorShape::ibeam);
  EXPECT_NE(ibeam, load_cursor(CursorShape::arrow));
  ASSERT_TRUE(inject_mouse_move(w, {3, 3}).ok());
  wait_for(msg::mouse_move);
  Cursor before = set_cursor(ibeam);
  EXPECT_EQ(current_cursor(), ibeam);
  set_cursor(Cursor{});
  EXPECT_FALSE(current_cursor());
  set_cursor(before);
}

TEST(HostWinKeyboardTest, TextAndMappingsFollowTheLayout) {
  ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
  KeyboardState state{};
  std::u16string text;
  uint32_t scan_a = map_virtual_key('A', KeyMapping::virtual_key_to_scan_code);
  EXPECT_EQ(scan_a, 30u);  // the key's position on a standard keyboard
  EXPECT_EQ(map_virtual_key(scan_a, KeyMapping::scan_code_to_virtual_key), static_cast<uint32_t>('A'));
  EXPECT_EQ(map_virtual_key('A', KeyMapping::virtual_key_to_char), static_cast<uint32_t>('A'));
  EXPECT_EQ(map_virtual_key(vk::oem_2, KeyMapping::virtual_key_to_char), static_cast<uint32_t>('/'));

  EXPECT_EQ(to_unicode('A', scan_a, state, text), 1);
  EXPECT_EQ(text, u"a");
  state[vk::shift] = 0x80;
  EXPECT_EQ(to_unicode('1', 0, state, text), 1);
  EXPECT_EQ(text, u"!");
  state[vk::shift] = 0;
  state[vk::capital] = 0x01;
  EXPECT_EQ(to_unicode('Q', 0, state, text), 1);
  EXPECT_EQ(text, u"Q");
  state[vk::capital] = 0;
  EXPECT_EQ(to_unicode(vk::f1, 0, state, text), 0);
  EXPECT_EQ(to_unicode(vk::enter, 0, state, text), 1);
  EXPECT_EQ(text, u"\r");
  EXPECT_FALSE(keyboard_layout().name.empty());
}

}  // namespace
}  // namespace host::win
