// The gallery's window on a private X server, as an assistive tool reads it over the
// accessibility bus: every control with its role and name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/assistive_tool.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "tools/kit_gallery/gallery_window.h"

namespace kit_gallery {
namespace {

class GalleryAccessibilityTest : public brix_windows::testing::PrivateXServerTest<> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    KIVORA_REQUIRE_ASSISTIVE_TOOL();
    const char* source = std::getenv("KIVORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "KIVORA_SOURCE_DIR names the source tree";
    script = std::string(source) + "/tools/kit_gallery/read_gallery_tree.py";
    auto made = brix_windows::WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::shared_ptr<brix_windows::WindowsPlatform>(std::move(made).take());
    auto windowed = platform->set_headless(brix_windows::WindowingMode::windowed(brix_windows::current_session()));
    ASSERT_TRUE(windowed.ok()) << windowed.error().to_string();
    app = brix::App::create(platform);
  }

  void TearDown() override {
    tool.reset();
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

  std::string script;
  std::shared_ptr<brix_windows::WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> app;
  std::optional<brix::AnyWindowHandle> opened;
  std::unique_ptr<brix_windows::testing::AssistiveTool> tool;
};

TEST_F(GalleryAccessibilityTest, AToolReadsEveryControlsRoleAndName) {
  {
    base::Result<brix::AnyWindowHandle> handle = open_gallery_window(*app->borrow_mut());
    ASSERT_TRUE(handle) << handle.error().to_string();
    opened = *handle;
  }
  tool = brix_windows::testing::AssistiveTool::start(script);
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool->pump_until_said("done")) << tool->report();
  std::vector<std::string> lines = tool->lines();
  for (const char* expected : {
           "window\tKit gallery\tframe",
           "node\tMinimize\tpush button\t",
           "node\tMaximize\tpush button\t",
           "node\tClose\tpush button\t",
           "node\tSave\tpush button\tfocusable",
           "node\tCancel\tpush button\tfocusable",
           "node\tDelete\tpush button\tfocusable",
           "node\tRefresh now\tpush button\tfocusable",
           "node\tDisabled\tpush button\t",
           "node\tShow desktop news widget\tcheck box\tfocusable",
           "node\tShow wallpaper hotspots\tcheck box\tfocusable,checked",
           "node\tAnonymous usage statistics\tcheck box\tfocusable,checked",
           "node\tDisabled switch\tcheck box\t",
           "node\tLoading\timage\t",
       }) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << tool->report();
  }
}

}  // namespace
}  // namespace kit_gallery
