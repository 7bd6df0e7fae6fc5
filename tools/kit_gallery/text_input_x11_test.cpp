// A kit text input in a window on a private X server: keys from the server's test extension,
// and xclip as the other program on the clipboard.
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/run_loop_until.h"
#include "host/win/message_loop.h"
#include "host/win/xclip_peer.h"
#include "kit/input/input_state.h"
#include "kit/input/text_input.h"
#include "kit/theme/theme.h"
#include "tools/kit_gallery/kit_x11_test.h"

namespace kit_gallery {
namespace {

namespace win = host::win;

struct InputView {
  brix::Entity<brix_kit::InputState> state;
  brix::AnyElement render(brix::Window& window, brix::Context<InputView>& cx) {
    return brix_kit::TextInput("x11-input", state).render(window, cx.app());
  }
};

class TextInputX11Test : public KitX11Test {
 protected:
  void SetUp() override {
    KitX11Test::SetUp();
    if (!ready()) return;
    if (!win::testing::have_program("xclip")) GTEST_SKIP() << "xclip is not installed";
  }

  // A window with the input focused.
  void open_input() {
    brix::AppMut borrowed = app->borrow_mut();
    borrowed->update([](brix::App& app) { brix_kit::Theme::install_default(app); });
    brix::WindowParams params;
    params.bounds = brix::WindowBounds::windowed(
        brix::Bounds<brix::Pixels>{{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(300), brix::Pixels(60)}});
    base::Result<brix::AnyWindowHandle> handle =
        borrowed->open_window<InputView>(params, [&](brix::Window& window, brix::App& app) {
          brix::Entity<brix_kit::InputState> input = app.new_entity<brix_kit::InputState>(
              [&](brix::Context<brix_kit::InputState>& cx) { return brix_kit::InputState(window, cx); });
          state = input;
          return app.new_entity<InputView>([&](brix::Context<InputView>&) { return InputView{input}; });
        });
    ASSERT_TRUE(handle) << handle.error().to_string();
    opened = *handle;
    (void)borrowed->update_window(opened->id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      app.update_entity(
          *state, [&](brix_kit::InputState& input, brix::Context<brix_kit::InputState>&) { input.focus(window); });
    });
  }

  // Text reaches the input once a frame drew it focused.
  bool drawn_focused() {
    return brix_windows::testing::run_loop_until([&] {
      bool drawn = false;
      (void)app->borrow_mut()->update_window(opened->id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
        drawn = window.rendered_frame().focus == app.read_entity(*state).focus_handle().id();
      });
      return drawn;
    });
  }
  void point_at_window() {
    focus_follows_pointer();
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, 150, 30, 0);
    xcb_flush(peer);
  }

  void TearDown() override {
    state.reset();
    KitX11Test::TearDown();
  }

  std::string value() { return app->borrow_mut()->read_entity(*state).value(); }

  base::testing::TempDir temp;
  std::optional<brix::Entity<brix_kit::InputState>> state;
};

TEST_F(TextInputX11Test, KeysTypeAndCopyAndPasteGoThroughTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(open_input());
  point_at_window();
  ASSERT_TRUE(drawn_focused());
  // The keys of "a", "b" and "c" in the server's evdev keymap.
  constexpr uint8_t kA = 38, kB = 56, kC = 54, kV = 55;
  key(kA);
  key(kB);
  ASSERT_TRUE(brix_windows::testing::run_loop_until([&] { return value() == "ab"; })) << value();

  key(kA, true);
  key(kC, true);
  std::string copied;
  ASSERT_TRUE(brix_windows::testing::run_loop_until([&] {
    win::testing::write_file(temp.path() / "empty", "");
    win::testing::Xclip paste({"-selection", "clipboard", "-o"}, temp.path() / "empty", temp.path() / "pasted");
    if (!brix_windows::testing::run_loop_until([&] { return paste.exited(); })) return false;
    copied = win::testing::file_text(temp.path() / "pasted");
    return copied == "ab";
  })) << copied;

  // Another program's text, with a line break and a byte that is no UTF-8, pasted as one line.
  win::testing::write_file(temp.path() / "offered", "x\ny\xff");
  win::testing::Xclip offer({"-selection", "clipboard", "-i", "-quiet", "-t", "UTF8_STRING"}, temp.path() / "offered",
                            temp.path() / "log");
  ASSERT_TRUE(brix_windows::testing::run_loop_until([&] {
    key(kA, true);
    key(kV, true);
    return brix_windows::testing::run_loop_until([&] { return value() != "ab"; }, std::chrono::milliseconds(200));
  }));
  EXPECT_EQ(value(), "x y\xef\xbf\xbd");
}

}  // namespace
}  // namespace kit_gallery
