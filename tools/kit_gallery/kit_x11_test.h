#pragma once

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "host/win/message_loop.h"

namespace kit_gallery {

// The App of the real platform on a private X server, and the one window a test opens in it,
// removed again with the App at the end. A fixture that adds its own set-up calls this SetUp
// first and stops unless ready(); one that holds entities lets them go before this TearDown.
class KitX11Test : public brix_windows::testing::PrivateXServerTest<> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    auto made = brix_windows::WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::shared_ptr<brix_windows::WindowsPlatform>(std::move(made).take());
    auto windowed = platform->set_headless(brix_windows::WindowingMode::windowed(brix_windows::current_session()));
    ASSERT_TRUE(windowed.ok()) << windowed.error().to_string();
    app = brix::App::create(platform);
  }

  void TearDown() override {
    if (app && opened) {
      (void)app->borrow_mut()->update_window(opened->id,
                                             [](brix::AnyView, brix::Window& window, brix::App&) { window.remove(); });
    }
    while (auto m = host::win::peek_message()) host::win::dispatch_message(*m);
    app.reset();
    platform.reset();
    while (host::win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  // With the focus following the pointer, the keys go to the window under it.
  void focus_follows_pointer() {
    xcb_set_input_focus(peer, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(peer);
  }
  // A key of the server's evdev keymap pressed and released, Control held when asked.
  void key(uint8_t keycode, bool control = false) {
    constexpr uint8_t kControl = 37;
    if (control) xcb_test_fake_input(peer, XCB_KEY_PRESS, kControl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (control) xcb_test_fake_input(peer, XCB_KEY_RELEASE, kControl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  std::shared_ptr<brix_windows::WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> app;
  std::optional<brix::AnyWindowHandle> opened;
};

}  // namespace kit_gallery
