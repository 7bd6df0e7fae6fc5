#pragma once

#include <memory>

#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"

namespace brix_windows::testing {

// A framework window of a real platform on a private X server. A fixture that adds its own
// set-up calls this SetUp first and stops unless ready(); its TearDown ends with this one.
class X11WindowTest : public PrivateXServerTest<> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    auto made = WindowsPlatform::create(true);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }

  void TearDown() override {
    if (window) window->state()->callbacks = NativeWindowCallbacks{};
    window.reset();
    while (auto m = host::win::peek_message()) host::win::dispatch_message(*m);
    platform.reset();
    while (host::win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  // A window titled `title`, shown at (100, 80), 400x300.
  void open_window(const char* title) {
    window = make_window(title);
    ASSERT_TRUE(window);
  }

  // Such a window besides `window`; null, with a failure, when it cannot be made.
  std::unique_ptr<WindowsWindow> make_window(const char* title) {
    WindowCreationInfo info;
    info.frame_thread = platform->frame_request();
    info.main_thread = platform->foreground_executor();
    info.validation_number = platform->validation_number();
    info.platform_window = platform->platform_window();
    WindowOpenRequest request;
    request.titlebar = TitleBarOptions{.title = title, .app_drawn = false};
    request.bounds = {{brix::Pixels(100), brix::Pixels(80)}, {brix::Pixels(400), brix::Pixels(300)}};
    auto made = create_window(brix::AnyWindowHandle{}, request, std::move(info));
    if (!made.ok()) {
      ADD_FAILURE() << made.error().to_string();
      return nullptr;
    }
    return std::move(made).take();
  }

  std::unique_ptr<WindowsPlatform> platform;
  std::unique_ptr<WindowsWindow> window;
};

}  // namespace brix_windows::testing
