#include "src/app/coordinator.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "src/app/coordinator_test_support.h"
#include "src/app/refresh.h"
#include "src/app/ui_actions.h"

namespace kivora::app {
namespace {

using namespace testing;

constexpr RefreshSummary kFetched{1, 1, 0, 0};
constexpr RefreshSummary kNothingFetched{0, 1, 0, 0};

std::vector<std::string> lines_starting(std::string_view prefix) {
  std::vector<std::string> found;
  for (std::string& line : host::shell::testing::RecordingLogger::installed().take_lines()) {
    if (line.starts_with(prefix)) found.push_back(std::move(line));
  }
  return found;
}

TEST_F(CoordinatorTest, StartSetsAWallpaperPublishesEverythingAndRefreshesAtOnce) {
  add_channel({item("newest", hours_ago(1)), item("older", hours_ago(2))});
  launch();
  EXPECT_EQ(current(), "newest");
  EXPECT_EQ(wallpaper->set(), std::vector<std::string>{(cache.dir() / "20240101/0.jpg").string()});
  EXPECT_EQ(refresh.id(0), 1u);
  EXPECT_EQ(shared->state->lock()->shown.count("newest"), 0u) << "only timed rotations count";
  EXPECT_EQ(lines_starting("INFO kivora::app: wallpaper:"),
            std::vector<std::string>{"INFO kivora::app: wallpaper: image newest (newest)"});

  RecordingUi& seen = ui_messages();
  ASSERT_FALSE(seen.wallpapers.empty());
  const CurrentWallpaperView& view = seen.wallpapers.back();
  EXPECT_TRUE(view.has_current);
  EXPECT_EQ(view.id, "newest");
  EXPECT_EQ(view.strip.size(), 2u);
  EXPECT_EQ(view.current_strip_index, 0);
  ASSERT_FALSE(seen.hotspots.empty());
  EXPECT_EQ(seen.hotspots.back().source_size, (std::pair<uint32_t, uint32_t>{640, 480}));
  auto with_backdrop = std::find_if(seen.wallpapers.begin(), seen.wallpapers.end(),
                                    [](const auto& record) { return record.backdrop_image.has_value(); });
  ASSERT_NE(with_backdrop, seen.wallpapers.end());
  EXPECT_EQ(*with_backdrop->backdrop_image->bgra, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  ASSERT_FALSE(seen.snapshots.empty());
  EXPECT_TRUE(seen.snapshots.back().refresh_running);
  ASSERT_FALSE(seen.trays.empty());
  EXPECT_TRUE(seen.trays.back().updating);
  EXPECT_GT(update_status_posts, 0) << "the update status follows each snapshot";
}

TEST_F(CoordinatorTest, AtStartTheWallpaperOnTheDesktopOnlyGetsItsBackdrop) {
  add_channel({item("newest", hours_ago(1)), item("shown", hours_ago(2))});
  state.current = "shown";
  launch();
  EXPECT_TRUE(wallpaper->set().empty());
  EXPECT_EQ(wallpaper->backdrops().size(), 1u);
  EXPECT_TRUE(lines_starting("INFO kivora::app: wallpaper:").empty());
  EXPECT_TRUE(shared->wallpaper_status.lock()->ok);
  ASSERT_TRUE(shared->backdrop.lock()->has_value());
}

class RotationTest : public CoordinatorTest {
 protected:
  void launch_with(Strategy strategy) {
    config.strategy = strategy;
    add_channel({item("A", hours_ago(1)), item("B", hours_ago(2)), item("C", hours_ago(3))});
    launch();
  }
};

TEST_F(RotationTest, LeastShownGoesToTheWallpaperShownLeastAndCountsEachTimedRotation) {
  launch_with(Strategy::LeastShown);
  EXPECT_EQ(rotation_order(5), (std::vector<std::string>{"A", "B", "A", "C", "A", "B"}));
  auto state = shared->state->lock();
  EXPECT_EQ(state->shown, (std::unordered_map<std::string, uint32_t>{{"A", 2}, {"B", 2}, {"C", 1}}));
  EXPECT_EQ(state->telemetry.rotations, 6u);
}

TEST_F(RotationTest, SequentialWalksFromNewerToOlderAndStartsAgain) {
  launch_with(Strategy::Sequential);
  EXPECT_EQ(rotation_order(4), (std::vector<std::string>{"A", "B", "C", "A", "B"}));
}

TEST_F(RotationTest, RandomNeverShowsTheSameWallpaperTwiceInARow) {
  launch_with(Strategy::Random);
  std::vector<std::string> order = rotation_order(12);
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]);
}

TEST_F(CoordinatorTest, TheRotationKeepsToRecentWallpapersAndFallsBackToAll) {
  config.strategy = Strategy::Sequential;
  config.news_hours = 24;
  add_channel({item("fresh", hours_ago(1)), item("recent", hours_ago(20)), item("old", hours_ago(30))});
  launch();
  EXPECT_EQ(rotation_order(3), (std::vector<std::string>{"fresh", "recent", "fresh", "recent"}));

  shared->config.lock()->news_hours = 8;
  {
    auto live = shared->state->lock();
    live->channels["chan"].feed.items[0].date_published = hours_ago(10);
  }
  EXPECT_EQ(rotation_order(3), (std::vector<std::string>{"recent", "old", "fresh", "recent"}))
      << "nothing within 8 hours: every wallpaper takes part";
}

TEST_F(CoordinatorTest, AnEmptyPoolChangesNothingAndTheRotationComesRoundAgain) {
  launch();
  EXPECT_FALSE(current());
  advance(3min);
  EXPECT_EQ(last_wait(), 3min) << "the next rotation is due in full";
  EXPECT_TRUE(wallpaper->set().empty());
}

TEST_F(CoordinatorTest, FailedRefreshesDoubleTheDelayUpToThirtyMinutesAndASuccessResetsIt) {
  add_channel({item("A", hours_ago(1))});
  launch();
  send(command::WidgetExpanded{true});  // holds the rotation: only the refresh deadline counts
  std::vector<rt::Duration> delays;
  for (std::size_t run = 0; run < 6; ++run) {
    finish_refresh(run, run < 5 ? kNothingFetched : kFetched);
    delays.push_back(last_wait());
    advance(last_wait());
    ASSERT_TRUE(eventually([&] { return refresh.started() == run + 2; }));
    EXPECT_EQ(refresh.id(run + 1), run + 2);
  }
  EXPECT_EQ(delays, (std::vector<rt::Duration>{600s, 1200s, 1800s, 1800s, 1800s, 300s}));
}

TEST_F(CoordinatorTest, ARefreshThatBringsMembersOnlyChannelsDropsThemAndRefreshesAgain) {
  config.designer = "ada";
  config.subscriptions = {"a1", "a2"};
  config.apply_active_profile();
  launch();  // signed out, and no bundle yet to judge the channels by
  {
    auto live = shared->state->lock();
    live->thumb = sample_bundle();  // as the refresh would have merged it
    live->channels["a2"] = cached_channel({item("members-only")});
  }
  ui_messages().wallpapers.clear();
  ASSERT_TRUE(refresh.finish(0, kFetched));
  ASSERT_TRUE(eventually([&] { return refresh.started() == 2; }, "the second refresh"));
  settle();
  EXPECT_EQ(refresh.id(1), 2u);
  EXPECT_EQ(config_snapshot(*shared).subscriptions, std::vector<std::string>{"a1"});
  EXPECT_FALSE(shared->state->lock()->channels.contains("a2"));
  EXPECT_TRUE(ui_messages().wallpapers.front().backdrop_replace) << "a changed selection republishes the backdrop";
}

TEST_F(CoordinatorTest, RefreshNowLeavesARunningRefreshAloneAndASourceChangeReplacesIt) {
  launch();
  send(command::RefreshNow{});
  send(command::RefreshNow{});
  settle();
  EXPECT_EQ(refresh.started(), 1u);

  send(command::ConfigChanged{ConfigChange::Sources});
  ASSERT_TRUE(eventually([&] { return refresh.started() == 2; }));
  settle();
  EXPECT_EQ(refresh.id(1), 2u);
  // The aborted refresh stops at its wait; should the end reach it first, its report is stale.
  refresh.finish(0, kFetched);
  settle();
  EXPECT_TRUE(is_current_refresh(*shared, 2));

  // A stale completion changes nothing, not even the failure count.
  send(command::RefreshFinished{1, kNothingFetched});
  settle();
  EXPECT_TRUE(is_current_refresh(*shared, 2));
  send(command::WidgetExpanded{true});
  finish_refresh(1, kFetched);
  EXPECT_EQ(last_wait(), 300s);
}

TEST_F(CoordinatorTest, ProgressCloseTogetherGivesOneRepublishHalfASecondAfterTheFirst) {
  add_channel({item("A", hours_ago(1))});
  launch();
  ui_messages().wallpapers.clear();
  refresh.progress(0, false);
  settle();
  clock->advance(200ms);
  refresh.progress(0, false);
  settle();
  EXPECT_TRUE(ui_messages().wallpapers.empty());
  advance(300ms);
  EXPECT_EQ(ui_messages().wallpapers.size(), 1u);
  EXPECT_FALSE(ui.wallpapers.back().backdrop_replace);
  clock->advance(1s);
  settle();
  EXPECT_EQ(ui_messages().wallpapers.size(), 1u);
}

TEST_F(CoordinatorTest, ProgressWithAWallpaperImageSetsTheFirstWallpaper) {
  launch();
  EXPECT_FALSE(current());
  {
    auto live = shared->state->lock();
    live->channels["chan"] = cached_channel({item("arrived", hours_ago(1))});
    cache.download_all(*live, live->channels["chan"]);
  }
  shared->config.lock()->subscriptions = {"chan"};
  refresh.progress(0, true);
  settle();
  EXPECT_EQ(current(), "arrived");
}

TEST_F(CoordinatorTest, AnOpenWidgetHoldsTheRotationUntilFifteenSecondsAfterItCloses) {
  config.strategy = Strategy::Sequential;
  add_channel({item("A", hours_ago(1)), item("B", hours_ago(2))});
  launch();
  send(command::WidgetExpanded{true});
  settle();  // the widget is open before the deadline passes
  clock->advance(4min);  // past the rotation deadline, held
  settle();
  EXPECT_EQ(current(), "A");
  EXPECT_EQ(shared->state->lock()->telemetry.widget_expands, 1u);

  send(command::WidgetExpanded{false});
  settle();
  EXPECT_EQ(last_wait(), 15s);
  clock->advance(10s);
  send(command::WidgetExpanded{true});
  send(command::WidgetExpanded{false});
  settle();
  EXPECT_EQ(last_wait(), 15s) << "counted from the last close";
  advance(15s);
  EXPECT_EQ(current(), "B");
  EXPECT_EQ(last_wait(), 3min);
}

TEST_F(CoordinatorTest, AnUnreadableImageIsForgottenButADesktopFailureKeepsTheFile) {
  config.strategy = Strategy::Sequential;
  add_channel({item("A", hours_ago(1)), item("B", hours_ago(2))});
  launch();
  const std::filesystem::path b_file = cache.dir() / "20240101/1.jpg";

  wallpaper->fail(FakeWallpaperJobs::Failure::Desktop);
  advance(3min);
  EXPECT_EQ(current(), "A");
  EXPECT_FALSE(shared->wallpaper_status.lock()->ok);
  EXPECT_TRUE(std::filesystem::exists(b_file));
  EXPECT_EQ(lines_starting("ERROR kivora::app: set wallpaper").size(), 1u);

  wallpaper->fail(FakeWallpaperJobs::Failure::UnreadableFile);
  advance(3min);
  EXPECT_FALSE(std::filesystem::exists(b_file));
  EXPECT_FALSE(shared->state->lock()->files.contains(item("B").image));
  // Remembered as failed for this item, so that the refresh does not download it again.
  const FeedItem stored_b = shared->state->lock()->channels.begin()->second.feed.items.at(1);
  ASSERT_EQ(stored_b.id, "B");
  EXPECT_TRUE(failed_images->holds(stored_b.image, net::item_digest(stored_b)));
  EXPECT_EQ(lines_starting("ERROR kivora::app: set wallpaper " + b_file.string() + ": decode ").size(), 1u);

  wallpaper->fail(FakeWallpaperJobs::Failure::None);
  send(command::NextWallpaper{});
  settle();
  EXPECT_EQ(current(), "A") << "B left the list with its file";
}

TEST_F(CoordinatorTest, ChoosingAWallpaperSetsItOnceAndRestartsTheRotationTimer) {
  add_channel({item("A", hours_ago(1)), item("B", hours_ago(2))});
  launch();
  clock->advance(2min);
  send(command::ShowWallpaper{"B"});
  settle();
  EXPECT_EQ(current(), "B");
  EXPECT_EQ(last_wait(), 3min);
  clock->advance(1min);
  send(command::ShowWallpaper{"B"});
  settle();
  EXPECT_EQ(wallpaper->set().size(), 2u) << "the current wallpaper is not set again";
  EXPECT_EQ(last_wait(), 3min);
  send(command::NextWallpaper{});
  settle();
  EXPECT_EQ(current(), "A");
  EXPECT_EQ(shared->state->lock()->telemetry.manual_next, 1u);
}

TEST_F(CoordinatorTest, TimerChangesPullTheRefreshForwardButNeverPushItBack) {
  launch();
  send(command::WidgetExpanded{true});
  finish_refresh(0, kFetched);
  EXPECT_EQ(last_wait(), 300s);
  shared->config.lock()->refresh_minutes = 2;
  send(command::ConfigChanged{ConfigChange::Timers});
  settle();
  EXPECT_EQ(last_wait(), 120s);
  shared->config.lock()->refresh_minutes = 30;
  send(command::ConfigChanged{ConfigChange::Timers});
  settle();
  EXPECT_EQ(last_wait(), 120s);
}

TEST_F(CoordinatorTest, AConcurrencyOfZeroAllowsOneDownload) {
  launch();
  shared->config.lock()->concurrency = 0;
  send(command::ConfigChanged{ConfigChange::Concurrency});
  settle();
  // One permit is granted at once, a second waits.
  auto limiter = shared->account_client.limiter;
  auto held = runtime->handle().block_on(limiter->acquire({})).take();
  EXPECT_EQ(limiter->active(), 1u);
  auto waiting = runtime->handle().spawn(limiter->acquire({}));
  ASSERT_TRUE(eventually([&] { return limiter->waiting() == 1; }));
  waiting.abort();
}

TEST_F(CoordinatorTest, TheViewDataFollowsEachChange) {
  launch();
  ui_messages().snapshots.clear();
  shared->config.lock()->show_widget = false;
  send(command::ConfigChanged{ConfigChange::Display});
  settle();
  RecordingUi& seen = ui_messages();
  auto shown = std::find_if(seen.snapshots.rbegin(), seen.snapshots.rend(),
                            [](const UiSnapshot& snapshot) { return !snapshot.show_widget; });
  ASSERT_NE(shown, seen.snapshots.rend()) << "a snapshot with the new setting";
  EXPECT_FALSE(seen.trays.back().show_widget);

  finish_refresh(0, kFetched);
  EXPECT_FALSE(ui_messages().snapshots.back().refresh_running);
  EXPECT_FALSE(ui.trays.back().updating);

  toggle_ui_key(*shared, "__ungrouped__");
  EXPECT_TRUE(shared->ui_toggles.lock()->contains("__ungrouped__"));
  toggle_ui_key(*shared, "__ungrouped__");
  EXPECT_TRUE(shared->ui_toggles.lock()->empty());

  send(command::ImportFeed{"ftp://feeds.example/x"});
  // The status is set before the snapshot that carries it reaches the UI thread.
  ASSERT_TRUE(eventually([&] {
    const auto& snapshots = ui_messages().snapshots;
    return !snapshots.empty() && !snapshots.back().import_error.view().empty();
  }));
  EXPECT_EQ(ui.snapshots.back().import_error, "Enter a valid http:// or https:// feed URL.");
  EXPECT_FALSE(ui.snapshots.back().import_busy);
}

}  // namespace
}  // namespace kivora::app
