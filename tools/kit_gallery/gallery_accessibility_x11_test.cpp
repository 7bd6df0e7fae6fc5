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
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "tools/kit_gallery/gallery_window.h"
#include "tools/kit_gallery/kit_x11_test.h"

namespace kit_gallery {
namespace {

// The base fixture brings up the application; this one adds the script the assistive tool runs and
// the tool itself, which the test body starts once a window is open.
class GalleryAccessibilityTest : public KitX11Test {
 protected:
  void SetUp() override {
    KitX11Test::SetUp();
    if (!ready()) return;
    KIVORA_REQUIRE_ASSISTIVE_TOOL();
    const char* source = std::getenv("KIVORA_SOURCE_DIR");
    // A fatal failure here keeps the test body from running, so the null pointer never reaches the
    // string built below.
    ASSERT_NE(source, nullptr) << "KIVORA_SOURCE_DIR names the source tree";
    script = std::string(source) + "/tools/kit_gallery/read_gallery_tree.py";
  }

  void TearDown() override {
    // The tool goes before the base takes down its own set-up. This runs after a SetUp that
    // stopped early too, when the pointer is still null and the reset does nothing.
    tool.reset();
    KitX11Test::TearDown();
  }

  std::string script;
  std::unique_ptr<brix_windows::testing::AssistiveTool> tool;
};

TEST_F(GalleryAccessibilityTest, AToolReadsEveryControlsRoleAndName) {
  {
    // The mutable borrow is a temporary that ends with this statement, so the app is no longer
    // borrowed when the tool is pumped below.
    base::Result<brix::AnyWindowHandle> handle = open_gallery_window(*app->borrow_mut());
    ASSERT_TRUE(handle) << handle.error().to_string();
    opened = *handle;
  }
  tool = brix_windows::testing::AssistiveTool::start(script);
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool->pump_until_said("done")) << tool->report();
  std::vector<std::string> lines = tool->lines();
  // Each entry must equal a whole reported line, tabs included: one that ends in a tab expects an
  // empty last field. Order is not checked, and further lines do no harm.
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
           "node\tRandom\tcombo box\tfocusable,collapsed",
       }) {
    // Expecting rather than asserting lets one run name every missing control.
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << tool->report();
  }
}

}  // namespace
}  // namespace kit_gallery
