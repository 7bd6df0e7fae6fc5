#include "src/main/desktop_ui.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/log_lines.h"
#include "framework/testing/test_app.h"
#include "host/shell/testing/eventually.h"
#include "src/desktop/idle/activity.h"

namespace kivora {
namespace {

// Each test runs in a process of its own: nothing has touched the activity mark before.
TEST(DesktopUiTest, ANewCurrentWallpaperCountsAsActivity) {
  brix::testing::TestApp test;
  UpdateHandles updates;
  DesktopUi ui(*test.borrow(), updates);
  ASSERT_EQ(idle::last_activity_ms(), 0u);
  ASSERT_TRUE(host::shell::testing::eventually([] { return idle::activity_clock_ms() > 0; }));
  ui.take_current_wallpaper(app::CurrentWallpaperView{});
  EXPECT_GT(idle::last_activity_ms(), 0u);
}

// The tray's "Show news widget" and "Settings" and a second start's hand-off (which opens the
// settings) reach windows the program does not build yet: each says so once.
TEST(DesktopUiTest, RequestsForWindowsNotBuiltYetEachLogOneLine) {
  auto& log = base::testing::LogLines::installed("kivora", base::log::Level::Info);
  brix::testing::TestApp test;
  UpdateHandles updates;
  DesktopUi ui(*test.borrow(), updates);
  struct Case {
    std::function<void()> request;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[&] { ui.set_show_widget(nullptr, true); }, "news widget: not built yet, nothing to show"},
      {[&] { ui.set_show_widget(nullptr, false); }, "news widget: not built yet, nothing to hide"},
      {[&] { ui.open_settings(nullptr); }, "settings window: not built yet, nothing to open"},
  };
  for (const Case& c : cases) {
    c.request();
    EXPECT_EQ(log.take(), std::vector<std::string>{c.line});
  }
}

}  // namespace
}  // namespace kivora
