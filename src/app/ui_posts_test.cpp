#include "src/app/ui_posts.h"

#include <gtest/gtest.h>

#include "src/app/bridge_update_ui.h"
#include "src/app/coordinator_test_support.h"
#include "src/platform/autostart.h"

namespace kivora::app {
namespace {

using namespace testing;

TEST_F(CoordinatorTest, TheTraysActionsRunOnTheUiThreadWithWhatHoldsThen) {
  launch();
  RecordingUi& seen = ui_messages();
  ui_bridge::post_arc_action_a(shared);
  shared->config.lock()->show_widget = false;  // the flip reads the setting when it runs
  ui_bridge::post_arc_action_b(shared);
  ui_bridge::post_action();
  ui_bridge::post_update_ready(shared);
  run_ui_messages(seen);
  EXPECT_EQ(seen.widget_switches, std::vector<bool>{true});
  EXPECT_EQ(seen.settings_opened, 1);
  EXPECT_EQ(seen.quits, 1);
  EXPECT_EQ(seen.updates_ready, 1);
}

TEST_F(CoordinatorTest, TheUpdateLoopReachesTheUiThroughTheBridge) {
  launch();
  BridgeUpdateUi bridge_ui(shared);
  bridge_ui.post_update_status({"1.2.0", 40, update::UpdateStatusKind::Downloading});
  bridge_ui.post_update_ready();
  EXPECT_TRUE(bridge_ui.post_quit());
  RecordingUi& seen = ui_messages();
  ASSERT_FALSE(seen.update_statuses.empty());
  EXPECT_EQ(seen.update_statuses.back(), (update::UpdateStatus{"1.2.0", 40, update::UpdateStatusKind::Downloading}));
  EXPECT_EQ(seen.updates_ready, 1);
  EXPECT_EQ(seen.quits, 1);

  update::set_update_status(*updater, {"1.3.0", 100, update::UpdateStatusKind::Ready});
  send(command::ConfigChanged{ConfigChange::Display});
  settle();
  EXPECT_EQ(ui_messages().update_statuses.back().message, "1.3.0") << "re-posted after the snapshot";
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
