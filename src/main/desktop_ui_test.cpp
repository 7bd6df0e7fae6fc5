#include "src/main/desktop_ui.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kivora
