#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/testing/temp_dir.h"
#include "framework_windows/keyboard_events.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x11_window_test.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/x11_drag_source.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using win::testing::pump_until;

// A framework window on a real X server of its own; a second connection plays the user's
// window manager and a file manager.
class BrixWindowsX11WindowTest : public testing::X11WindowTest {
 protected:
  // Such a window that records its input events.
  void open_recording_window() {
    ASSERT_NO_FATAL_FAILURE(open_window("Type here"));
    window->on_input([this](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
      events.push_back(std::move(e));
      return brix::DispatchEventResult{true, false};
    });
  }

  // Runs the loop as the platform does, key presses offered to the framework first.
  bool run_until(const std::function<bool()>& done) { return testing::run_loop_until(done); }

  template <typename Event>
  std::vector<Event> events_of() const {
    std::vector<Event> out;
    for (const auto& e : events) {
      if (const auto* of = std::get_if<Event>(&e)) out.push_back(*of);
    }
    return out;
  }

  // The user's input through the server's test extension.
  void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
    xcb_test_fake_input(peer, type, detail, XCB_CURRENT_TIME, XCB_NONE, x, y, 0);
    xcb_flush(peer);
  }

  std::vector<brix::PlatformInputEvent> events;
};

TEST_F(BrixWindowsX11WindowTest, AWindowIsResizedMovedGivenAFileAndClosedByTheDesktop) {
  ASSERT_NO_FATAL_FAILURE(open_window("Drop here"));
  NativeWindowState& state = *window->state();
  xcb_window_t surface = win::native_surface(state.hwnd)->x_window;

  std::vector<brix::Size<brix::Pixels>> sizes;
  int moves = 0, closes = 0;
  std::vector<brix::FileDropEvent> drops;
  window->on_resize([&](brix::Size<brix::Pixels> size, float) { sizes.push_back(size); });
  window->on_moved([&] { ++moves; });
  window->on_close([&] { ++closes; });
  window->on_input([&](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
    if (auto* drop = std::get_if<brix::FileDropEvent>(&e)) drops.push_back(*drop);
    return brix::DispatchEventResult{true, false};
  });

  // The desktop resizes and moves the window.
  const uint32_t size[] = {640, 480};
  xcb_configure_window(peer, surface, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return !sizes.empty(); }));
  EXPECT_EQ(sizes.back(), (brix::Size<brix::Pixels>{brix::Pixels(640), brix::Pixels(480)}));
  const uint32_t position[] = {300, 200};
  xcb_configure_window(peer, surface, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return moves > 0 && state.bounds.origin.x.value == 300; }));
  EXPECT_EQ(state.bounds.origin.y.value, 200);

  // A file manager drops a file on it.
  const base::testing::TempDir folder;
  ASSERT_TRUE(std::filesystem::is_directory(folder.path()));
  std::ofstream(folder / "wallpaper one.png") << "x";
  win::testing::DragScript script{.target = surface,
                                  .path = {{350, 260}, {360, 270}},
                                  .data = "file://" + (folder / "wallpaper%20one.png").string() + "\r\n"};
  std::atomic<bool> dragged{false};
  win::testing::DragOutcome outcome;
  std::thread file_manager([&] {
    outcome = win::testing::XdndDragSource::run(server->display(), script);
    dragged = true;
  });
  bool finished = pump_until([&] { return dragged.load(); });
  file_manager.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(outcome.accepted);
  ASSERT_EQ(drops.size(), 3u);
  EXPECT_EQ(drops[0].phase, brix::FileDropPhase::Entered);
  EXPECT_EQ(drops[0].paths, (std::vector<std::string>{(folder / "wallpaper one.png").string()}));
  EXPECT_EQ(drops[0].position, (brix::Point<brix::Pixels>{brix::Pixels(50), brix::Pixels(60)}));
  EXPECT_EQ(drops[1].phase, brix::FileDropPhase::Pending);
  EXPECT_EQ(drops[2].phase, brix::FileDropPhase::Submit);
  EXPECT_EQ(drops[2].position, (brix::Point<brix::Pixels>{brix::Pixels(60), brix::Pixels(70)}));

  // The desktop asks it to close; with nobody objecting it goes.
  xcb_client_message_event_t close{};
  close.response_type = XCB_CLIENT_MESSAGE;
  close.format = 32;
  close.window = surface;
  close.type = atom("WM_PROTOCOLS");
  close.data.data32[0] = atom("WM_DELETE_WINDOW");
  xcb_send_event(peer, 0, surface, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
  xcb_flush(peer);
  ASSERT_TRUE(pump_until([&] { return closes == 1; }));
  EXPECT_TRUE(state.destroyed);
  EXPECT_FALSE(win::is_window(state.hwnd));
}

struct TypedText : brix::PlatformInputHandler {
  std::string* text;
  explicit TypedText(std::string* out) : text(out) {}
  std::optional<brix::TextSelection> selected_text_range(bool) override { return std::nullopt; }
  std::optional<brix::TextRange> marked_text_range() override { return std::nullopt; }
  void replace_text_in_range(std::optional<brix::TextRange>, std::string_view t) override { *text += t; }
  void replace_and_mark_text_in_range(std::optional<brix::TextRange>, std::string_view,
                                      std::optional<brix::TextRange>) override {}
  std::optional<brix::Bounds<brix::Pixels>> bounds_for_range(brix::TextRange) override { return std::nullopt; }
  bool accepts_text_input() override { return true; }
};

TEST_F(BrixWindowsX11WindowTest, TheUsersPointerAndKeysReachTheFrameworkAsInputEvents) {
  ASSERT_NO_FATAL_FAILURE(open_recording_window());
  std::string typed;
  window->state()->input_handler = std::make_unique<TypedText>(&typed);
  ASSERT_TRUE(run_until([&] { return win::is_window_visible(window->state()->hwnd); }));
  xcb_window_t surface = win::native_surface(window->state()->hwnd)->x_window;
  xcb_set_input_focus(peer, XCB_INPUT_FOCUS_POINTER_ROOT, surface, XCB_CURRENT_TIME);

  fake(XCB_MOTION_NOTIFY, 0, 150, 120);
  ASSERT_TRUE(run_until([&] { return !events_of<brix::MouseMoveEvent>().empty(); }));
  EXPECT_EQ(events_of<brix::MouseMoveEvent>().back().position,
            (brix::Point<brix::Pixels>{brix::Pixels(50), brix::Pixels(40)}));

  for (int i = 0; i < 2; ++i) {
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
  }
  ASSERT_TRUE(run_until([&] { return events_of<brix::MouseUpEvent>().size() == 2; }));
  std::vector<brix::MouseDownEvent> presses = events_of<brix::MouseDownEvent>();
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].click_count, 1u);
  EXPECT_EQ(presses[1].click_count, 2u);
  EXPECT_EQ(presses[1].button, brix::MouseButton::Left);

  // Shift and the key of "a" (keycodes of the server's evdev keymap), then "b", typed in one
  // burst: each key is read with the modifiers held when it was pressed, however late the
  // loop gets to it.
  constexpr uint8_t kShift = 50, kA = 38, kB = 56;
  fake(XCB_KEY_PRESS, kShift);
  fake(XCB_KEY_PRESS, kA);
  fake(XCB_KEY_RELEASE, kA);
  fake(XCB_KEY_RELEASE, kShift);
  fake(XCB_KEY_PRESS, kB);
  fake(XCB_KEY_RELEASE, kB);
  ASSERT_TRUE(run_until([&] { return typed == "Ab"; })) << typed;
  std::vector<brix::KeyDownEvent> keys = events_of<brix::KeyDownEvent>();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keystroke.key, "a");
  EXPECT_TRUE(keys[0].keystroke.modifiers.shift);
  EXPECT_EQ(keys[0].keystroke.key_char, "A");
  EXPECT_EQ(keys[1].keystroke.key_char, "b");
  EXPECT_TRUE(run_until([&] { return events_of<brix::KeyUpEvent>().size() == 2; }));
}

TEST_F(BrixWindowsX11WindowTest, DraggingWhereTheFrameworkDrawsItsTitleBarMovesTheWindow) {
  open_recording_window();
  // The whole window is title bar; no window manager runs, so the window follows the pointer itself.
  window->on_hit_test_window_control([] { return std::optional(brix::WindowControlArea::Drag); });
  win::WindowHandle hwnd = window->state()->hwnd;
  ASSERT_TRUE(run_until([&] { return win::is_window_visible(hwnd); }));
  win::Rect before = *win::window_rect(hwnd);
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(before.x + 50), static_cast<int16_t>(before.y + 40));
  fake(XCB_BUTTON_PRESS, 1);
  // The framework sees the press first and lets it through to the move.
  ASSERT_TRUE(run_until([&] { return !events_of<brix::MouseDownEvent>().empty(); }));
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(before.x + 150), static_cast<int16_t>(before.y + 90));
  fake(XCB_BUTTON_RELEASE, 1);
  EXPECT_TRUE(run_until([&] { return win::window_rect(hwnd)->x == before.x + 100; }));
  EXPECT_EQ(*win::window_rect(hwnd), (win::Rect{before.x + 100, before.y + 50, before.width, before.height}));
  EXPECT_EQ(events_of<brix::MouseDownEvent>()[0].position.x, brix::Pixels(50));
}

// The framework lets go of its active window, as it does at quit: the deactivation that the
// hiding brings is not reported, for nobody is left to hear it.
TEST_F(BrixWindowsX11WindowTest, AnActiveWindowLetGoReportsNoDeactivation) {
  ASSERT_NO_FATAL_FAILURE(open_window("Let go"));
  win::WindowHandle hwnd = window->state()->hwnd;
  ASSERT_TRUE(run_until([&] { return win::is_window_visible(hwnd); }));
  auto reported = std::make_shared<std::vector<bool>>();
  window->on_active_status_change([reported](bool active) { reported->push_back(active); });
  ASSERT_TRUE(win::set_foreground_window(hwnd));
  ASSERT_TRUE(run_until([&] { return !reported->empty(); }));

  std::weak_ptr<NativeWindowState> state = window->state();
  window.reset();
  ASSERT_TRUE(run_until([&] { return state.expired(); }));
  EXPECT_EQ(*reported, std::vector<bool>{true});
}

}  // namespace
}  // namespace brix_windows
