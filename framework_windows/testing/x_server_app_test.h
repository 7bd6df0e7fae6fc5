#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "base/result.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/window/window.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/windowed_platform.h"
#include "host/win/message_loop.h"

namespace brix_windows::testing {

// An App on the real platform whose windows live on a private X server. The test opens its
// window into `opened`; the tear-down closes it and lets the platform hear of it before the App
// and the platform go, so no window outlives the server it was shown on.
template <class Base = ::testing::Test>
class XServerAppTest : public PrivateXServerTest<Base> {
 protected:
  // Call after this fixture's SetUp, once ready().
  void start_app() {
    base::Result<std::unique_ptr<WindowsPlatform>> made = windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::shared_ptr<WindowsPlatform>(std::move(made).take());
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
    PrivateXServerTest<Base>::TearDown();
  }

  std::shared_ptr<WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> app;
  std::optional<brix::AnyWindowHandle> opened;
};

}  // namespace brix_windows::testing
