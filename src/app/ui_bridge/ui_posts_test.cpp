#include "src/app/ui_bridge/ui_posts.h"

#include <gtest/gtest.h>

#include "src/app/coordinator_test_support.h"
#include "src/desktop/platform/autostart.h"

namespace kivora::app {
namespace {

using namespace testing;

TEST_F(CoordinatorTest, TheTraysActionsRunOnTheUiThreadWithWhatHoldsThen) {
  launch();
  RecordingUi& seen = ui_messages();
  ui_bridge::post_toggle_widget(shared);
  shared->config.lock()->show_widget = false;  // the flip reads the setting when it runs
  ui_bridge::post_open_settings(shared);
  ui_bridge::post_quit();
  ui_bridge::post_update_ready(shared);
  run_ui_messages(seen);
  EXPECT_EQ(seen.widget_switches, std::vector<bool>{true});
  EXPECT_EQ(seen.settings_opened, 1);
  EXPECT_EQ(seen.quits, 1);
  EXPECT_EQ(seen.updates_ready, 1);
}

TEST_F(CoordinatorTest, APostedSnapshotTakesTheAutostartStateOnTheUiThread) {
  launch();
  UiSnapshot snapshot;
  snapshot.autostart = !platform::autostart_enabled();
  ui_bridge::post_snapshot(std::move(snapshot));
  RecordingUi& seen = ui_messages();
  EXPECT_EQ(seen.snapshots.back().autostart, platform::autostart_enabled());
}

}  // namespace
}  // namespace kivora::app
