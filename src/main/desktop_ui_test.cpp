#include "src/main/desktop_ui.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/log_lines.h"
#include "framework/testing/test_app.h"
#include "host/shell/testing/eventually.h"
#include "host/shell/testing/fresh_process.h"
#include "src/desktop/idle/activity.h"
#include "src/ui/state/ui_store.h"

namespace kivora {
namespace {

// The mark is process-wide and an earlier test may have moved it: the wallpaper must move it
// past wherever it stood. The UI store takes it.
TEST(DesktopUiTest, ANewCurrentWallpaperCountsAsActivity) {
  brix::testing::TestApp test;
  UpdateHandles updates;
  brix::AppMut app = test.borrow();
  app->set_global(ui::state::UiStoreHandle{
      app->new_entity<ui::state::UiStore>([](brix::Context<ui::state::UiStore>&) { return ui::state::UiStore{}; })});
  DesktopUi ui(*app, updates);
  const uint64_t before = idle::last_activity_ms();
  ASSERT_TRUE(host::shell::testing::eventually([&] { return idle::activity_clock_ms() > before; }));
  ui.take_current_wallpaper(app::CurrentWallpaperView{});
  EXPECT_GT(idle::last_activity_ms(), before);
}

// "Settings" before the UI store exists finds nothing to show and says nothing. The recording
// logger, once installed, stays the process's logger for good, and every later test's child
// would log to it instead of to its own file: it is installed in a fresh process of its own.
TEST(DesktopUiTest, ASettingsRequestBeforeTheStoreSaysNothing) {
  host::shell::testing::expect_in_fresh_process([]() -> std::string {
    auto& log = base::testing::LogLines::installed("kivora", base::log::Level::Info);
    brix::testing::TestApp test;
    UpdateHandles updates;
    DesktopUi ui(*test.borrow(), updates);
    struct Case {
      std::function<void()> request;
      std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {[&] { ui.open_settings(nullptr); }, {}},
    };
    std::string problems;
    for (const Case& c : cases) {
      c.request();
      const std::vector<std::string> lines = log.take();
      if (lines != c.lines)
        problems +=
            "expected " + ::testing::PrintToString(c.lines) + ", logged " + ::testing::PrintToString(lines) + "\n";
    }
    return problems;
  });
}

}  // namespace
}  // namespace kivora
