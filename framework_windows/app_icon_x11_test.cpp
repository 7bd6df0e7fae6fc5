// The program's icon reaches its windows: the desktop reads it as the window's _NET_WM_ICON.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include "framework_windows/app_icon.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/shell/testing/fresh_process.h"
#include "host/win/message_loop.h"
#include "host/win/program_icons.h"
#include "host/win/test_support.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using host::shell::testing::expect_passes_in_fresh_process;

using AppIconX11Test = testing::PrivateXServerTest<>;

// The process's first window registers the window class with the program's icon, and embedded
// icons stay for good: the test runs in a fresh copy of the test program, where no other test's
// window has registered the class and no icon is embedded yet.
TEST_F(AppIconX11Test, WindowsShowTheIconTheProgramEmbeds) {
  expect_passes_in_fresh_process([this] {
    // The child ends without the fixture's tear-down, and an X server left running would keep
    // open the pipe the parent waits on: the server stops when the body ends, however it ends.
    auto stop = [this](void*) {
      TearDown();
      server.reset();
    };
    std::unique_ptr<void, decltype(stop)> stopping(this, stop);
    base::Result<std::shared_ptr<const win::WindowIcon>> missing = load_app_icon();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().chain(),
              (std::vector<std::string>{"unable to load icon file", "the program embeds no icon resource 1"}));
    // Another id is not the program's icon.
    win::embed_program_icon(2, win::WindowIcon{1, 1, {0xFF000000}});
    EXPECT_FALSE(load_app_icon().ok());

    // Two by two: opaque red, half-transparent green, blue, clear.
    const win::WindowIcon icon{2, 2, {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00000000}};
    win::embed_program_icon(1, icon);
    base::Result<std::shared_ptr<const win::WindowIcon>> loaded = load_app_icon();
    ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
    EXPECT_EQ((*loaded)->pixels, icon.pixels);

    auto made = testing::windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    std::unique_ptr<WindowsPlatform> platform = std::move(made).take();
    brix::WindowParams params;
    params.bounds =
        brix::WindowBounds::windowed({{brix::Pixels(10), brix::Pixels(10)}, {brix::Pixels(80), brix::Pixels(60)}});
    auto opened = platform->open_window(brix::AnyWindowHandle{}, params);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    auto* window = static_cast<WindowsWindow*>(opened->get());

    const xcb_window_t x_window = win::native_surface(window->state()->hwnd)->x_window;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        peer, xcb_get_property(peer, 0, x_window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, 64), nullptr);
    ASSERT_NE(reply, nullptr);
    const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::vector<uint32_t> shown(words, words + xcb_get_property_value_length(reply) / 4);
    free(reply);
    EXPECT_EQ(shown, (std::vector<uint32_t>{2, 2, 0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00000000}));

    std::weak_ptr<NativeWindowState> state = window->state();
    opened->reset();
    EXPECT_TRUE(win::testing::pump_until([&] { return state.expired(); }));
    platform.reset();
    while (win::peek_message()) {
    }
  });
}

}  // namespace
}  // namespace brix_windows
