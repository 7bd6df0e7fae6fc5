// A kit text input in a window on a private X server: keys from the server's test extension,
// xclip as the other program on the clipboard, and a test XIM server as the input method.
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
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "host/win/x11_test_input_method.h"
#include "host/win/x11_test_support.h"
#include "host/win/xclip_peer.h"
#include "kit/input/input_state.h"
#include "kit/input/text_input.h"
#include "kit/theme/theme.h"

namespace kit_gallery {
namespace {

namespace win = host::win;

struct InputView {
  brix::Entity<brix_kit::InputState> state;
  brix::AnyElement render(brix::Window& window, brix::Context<InputView>& cx) {
    return brix_kit::TextInput("x11-input", state).render(window, cx.app());
  }
};

class TextInputX11Test : public brix_windows::testing::XServerAppTest<> {
 protected:
  void SetUp() override {
    XServerAppTest::SetUp();
    if (!ready()) return;
    if (!win::testing::have_program("xclip")) GTEST_SKIP() << "xclip is not installed";
  }

  // The platform, and a window with the input focused.
  void open_input() {
    ASSERT_NO_FATAL_FAILURE(start_app());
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
    // With the focus following the pointer, the keys go to the window under it.
    xcb_set_input_focus(peer, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, 150, 30, 0);
    xcb_flush(peer);
  }

  void TearDown() override {
    state.reset();
    XServerAppTest::TearDown();
    // The input method outlives the window system's connection, which then closes its side
    // of the protocol while the server still answers.
    im.reset();
  }

  std::string value() { return app->borrow_mut()->read_entity(*state).value(); }
  std::optional<brix_kit::TextEdit::Range> marked() { return app->borrow_mut()->read_entity(*state).edit().marked(); }
  size_t caret() { return app->borrow_mut()->read_entity(*state).edit().caret(); }
  void key(uint8_t keycode, bool control = false) {
    constexpr uint8_t kControl = 37;
    if (control) xcb_test_fake_input(peer, XCB_KEY_PRESS, kControl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (control) xcb_test_fake_input(peer, XCB_KEY_RELEASE, kControl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  base::testing::TempDir temp;
  std::optional<brix::Entity<brix_kit::InputState>> state;
  std::unique_ptr<win::testing::TestInputMethod> im;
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

TEST_F(TextInputX11Test, AnInputMethodComposesAtTheCaretCommitsAndCancels) {
  // The keys of "a", "b" and "c" in the server's evdev keymap.
  constexpr uint8_t kA = 38, kB = 56, kC = 54;
  // A starts a composition and, while one shows, commits it; B cancels one; every other key
  // goes back to the window as typed.
  im = win::testing::TestInputMethod::start(
      "kivora_input", [composing = false](win::testing::TestInputMethod& server, xcb_im_input_context_t* ic,
                                          xcb_key_press_event_t* key) mutable {
        if (key->detail == kA && !composing) {
          composing = true;
          xcb_im_preedit_start_callback(server.raw(), ic);
          return server.draw(ic, "にほ", 2, 0);
        }
        if (composing && (key->detail == kA || key->detail == kB)) {
          composing = false;
          server.draw(ic, "", 0, 2);
          xcb_im_preedit_done_callback(server.raw(), ic);
          if (key->detail == kA) server.commit(ic, "日本");
          return;
        }
        server.give_back(ic, key);
      });
  ASSERT_TRUE(im);
  win::testing::ScopedXModifiers scoped("@im=kivora_input");
  // The window system's connection reads XMODIFIERS when it is made.
  ASSERT_TRUE(win::use_window_system(win::WindowSystem::x11).ok());
  ASSERT_NO_FATAL_FAILURE(open_input());
  point_at_window();
  ASSERT_TRUE(drawn_focused());
  ASSERT_TRUE(brix_windows::testing::run_loop_until([&] { return im->has_focused_context(); }));

  // A key, and whether the value became `expected` after it.
  auto typed = [&](uint8_t keycode, const std::string& expected) {
    key(keycode);
    return brix_windows::testing::run_loop_until([&] { return value() == expected; });
  };
  ASSERT_TRUE(typed(kC, "c")) << value();

  // The composition shows in the value, marked, and the candidates open at the input's caret:
  // past the text already typed, inside the window.
  ASSERT_TRUE(typed(kA, "cにほ")) << value();
  EXPECT_EQ(marked(), (brix_kit::TextEdit::Range{1, 1 + std::string("にほ").size()}));
  // The spot first reported may come from before the caret moved past the typed text.
  EXPECT_TRUE(brix_windows::testing::run_loop_until([&] { return im->spot().has_value() && im->spot()->x > 0; }));
  ASSERT_TRUE(im->spot().has_value());
  EXPECT_LT(im->spot()->x, 300);
  EXPECT_GT(im->spot()->y, 0);
  EXPECT_LT(im->spot()->y, 60);

  ASSERT_TRUE(typed(kA, "c日本")) << value();
  EXPECT_EQ(marked(), std::nullopt);
  EXPECT_EQ(caret(), value().size());

  // A composition cancelled half-way leaves the value as it was, the caret inside it.
  ASSERT_TRUE(typed(kA, "c日本にほ")) << value();
  ASSERT_TRUE(typed(kB, "c日本")) << value();
  EXPECT_EQ(marked(), std::nullopt);
  EXPECT_LE(caret(), value().size());
  ASSERT_TRUE(typed(kC, "c日本c")) << value();
}

}  // namespace
}  // namespace kit_gallery
