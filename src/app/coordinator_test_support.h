#pragma once

// A coordinator running on a run time with a clock the test moves, a feed refresh the test
// finishes, wallpaper jobs that record what they set, and the UI thread's end of the bridge
// played by the test.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/shell/testing/eventually.h"
#include "host/shell/testing/recording_logger.h"
#include "src/app/app_shared.h"
#include "src/app/app_test_support.h"
#include "src/app/coordinator.h"
#include "src/app/ui_bridge/bridge.h"
#include "src/app/ui_bridge/ui_thread.h"
#include "src/feeds/fetch/failed_images.h"
#include "src/runtime/oneshot.h"
#include "src/runtime/runtime.h"
#include "src/service/account/account_test_support.h"

namespace kivora::app::testing {

using namespace std::chrono_literals;

// Waits until the condition holds; fails the test when it does not come true in time.
inline bool eventually(const std::function<bool()>& condition, std::string_view what = "the condition") {
  if (host::shell::testing::eventually(condition)) return true;
  ADD_FAILURE() << what << " did not come true";
  return false;
}

// The feed refresh, as far as the coordinator sees it: each run waits until the test finishes it.
class FakeRefresh {
 public:
  FeedRefresh function() {
    return [runs = runs_](RefreshRequest request) { return run(runs, std::move(request)); };
  }

  std::size_t started() const {
    std::lock_guard lock(runs_->mutex);
    return runs_->list.size();
  }
  uint64_t id(std::size_t run) const {
    std::lock_guard lock(runs_->mutex);
    return runs_->list.at(run).id;
  }
  // Reports progress of the run as the refresh would.
  void progress(std::size_t run, bool check) {
    std::function<void(bool)> report;
    {
      std::lock_guard lock(runs_->mutex);
      report = runs_->list.at(run).progress;
    }
    report(check);
  }
  // Ends the run with the summary; false when it was aborted meanwhile.
  bool finish(std::size_t run, RefreshSummary summary) {
    std::optional<rt::OneShotSender<RefreshSummary>> end;
    {
      std::lock_guard lock(runs_->mutex);
      end = std::move(runs_->list.at(run).end);
      runs_->list.at(run).end.reset();
    }
    return end && !std::move(*end).send(summary).has_value();
  }

 private:
  // Only what the test uses of the request: the rest would keep the clients alive.
  struct Run {
    uint64_t id;
    std::function<void(bool)> progress;
    std::optional<rt::OneShotSender<RefreshSummary>> end;
  };
  struct Runs {
    mutable std::mutex mutex;
    std::vector<Run> list;
  };

  static rt::Async<RefreshSummary> run(std::shared_ptr<Runs> runs, RefreshRequest request) {
    auto [end, ended] = rt::oneshot<RefreshSummary>();
    {
      std::lock_guard lock(runs->mutex);
      runs->list.push_back(Run{request.id, std::move(request.progress), std::move(end)});
    }
    auto receiving = ended.recv();
    std::optional<RefreshSummary> summary = co_await std::move(receiving);
    co_return summary.value_or(RefreshSummary{});
  }

  std::shared_ptr<Runs> runs_ = std::make_shared<Runs>();
};

// Wallpaper jobs that set nothing: they note the paths and give a small backdrop, or fail.
class FakeWallpaperJobs : public WallpaperJobs {
 public:
  enum class Failure { None, UnreadableFile, Desktop };

  base::Result<Backdrop> prepare_backdrop(std::string path) override {
    std::lock_guard lock(mutex_);
    backdrops_.push_back(path);
    return backdrop(path);
  }
  base::Result<Backdrop> prepare_backdrop_and_set_wallpaper(std::string path) override {
    std::lock_guard lock(mutex_);
    base::Result<Backdrop> made = backdrop(path);
    if (!made.ok()) return made;
    if (failure_ == Failure::Desktop) {
      return base::Error("no X display").context("IDesktopWallpaper");
    }
    set_.push_back(path);
    return made;
  }

  void fail(Failure failure) {
    std::lock_guard lock(mutex_);
    failure_ = failure;
  }
  std::vector<std::string> set() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  std::vector<std::string> backdrops() const {
    std::lock_guard lock(mutex_);
    return backdrops_;
  }

 private:
  base::Result<Backdrop> backdrop(const std::string& path) {
    if (failure_ == Failure::UnreadableFile) return base::Error("not a picture").context("decode " + path);
    return Backdrop{.image = {.width = 2, .height = 1, .bands = 4, .bytes = {1, 2, 3, 4, 5, 6, 7, 8}},
                    .source_width = 640,
                    .source_height = 480};
  }

  mutable std::mutex mutex_;
  Failure failure_ = Failure::None;
  std::vector<std::string> set_;
  std::vector<std::string> backdrops_;
};

// What reached the UI thread.
class RecordingUi : public ui_bridge::UiThread {
 public:
  void take_current_wallpaper(CurrentWallpaperView view) override { wallpapers.push_back(std::move(view)); }
  void take_account_view(AccountView view) override { accounts.push_back(std::move(view)); }
  void take_snapshot(UiSnapshot snapshot) override { snapshots.push_back(std::move(snapshot)); }
  void take_update_status(update::UpdateStatus status) override { update_statuses.push_back(std::move(status)); }
  void take_tray_model(TrayMenuModel model) override { trays.push_back(std::move(model)); }
  void take_hotspots(HotspotOverlayData data) override { hotspots.push_back(std::move(data)); }
  void set_show_widget(const std::shared_ptr<AppShared>&, bool shown) override { widget_switches.push_back(shown); }
  void open_settings(const std::shared_ptr<AppShared>&) override { ++settings_opened; }
  void quit() override { ++quits; }
  void update_ready(const std::shared_ptr<AppShared>&) override { ++updates_ready; }

  std::vector<CurrentWallpaperView> wallpapers;
  std::vector<AccountView> accounts;
  std::vector<UiSnapshot> snapshots;
  std::vector<update::UpdateStatus> update_statuses;
  std::vector<TrayMenuModel> trays;
  std::vector<HotspotOverlayData> hotspots;
  std::vector<bool> widget_switches;
  int settings_opened = 0;
  int quits = 0;
  int updates_ready = 0;
};

// The process's bridge, started once; each test first drains what earlier tests left.
inline ui_bridge::BridgeReceiver& bridge() {
  static std::unique_ptr<ui_bridge::BridgeReceiver> receiver = ui_bridge::init();
  return *receiver;
}

class CoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::shell::testing::RecordingLogger::installed().take_lines();
    RecordingUi ignored;
    run_ui_messages(ignored);
    config = english_config();
    auto made = rt::Runtime::create({.clock = clock, .blocking_threads = 2});
    ASSERT_TRUE(made.ok());
    runtime = std::move(made).take();
  }

  void TearDown() override {
    if (loop) loop->abort();
    // The clients go while the run time still runs, so that they close their connections, which
    // a test server would wait for.
    shared.reset();
    clients.reset();
    runtime->shutdown();
  }

  // A channel "chan" whose items are all downloaded and subscribed.
  void add_channel(std::vector<FeedItem> items, std::string key = "chan") {
    state.channels[key] = cached_channel(std::move(items));
    cache.download_all(state, state.channels[key]);
    config.subscriptions.push_back(key);
  }

  // Starts the coordinator on `state` and `config`; signed in with the session when given,
  // the account client pointing at `account_url`.
  void launch(std::optional<std::string> session = std::nullopt, std::string account_url = "http://127.0.0.1:9") {
    session_store->token = std::move(session);
    auto made = account::new_account_client(config.concurrency, account_url,
                                            std::make_unique<account::testing::MemorySessionStore>(session_store));
    ASSERT_TRUE(made.ok());
    clients.emplace(std::move(made).take());
    auto [sender, receiver] = AppCommand::channel();
    shared = std::make_shared<AppShared>(AppSharedParts{
        .runtime = runtime->handle(),
        .state = state,
        .config = config,
        .commands = std::move(sender),
        .account_client = clients->net,
        .account = clients->account,
        .http_client = clients->net.client,
        .launched_at_login = false,
        .files = {.config_file = files / "config.json",
                  .cache_dir = cache.dir(),
                  .state_save = std::make_shared<store::SaveLock>(files / "state.json")},
        .services = {.refresh = refresh.function(),
                     .wallpaper = wallpaper,
                     .telemetry_flush = nullptr,
                     .publish_update_status = [this] { ++update_status_posts; },
                     .failed_images = failed_images},
    });
    loop = runtime->handle().spawn(app_coordinator_loop(shared, std::move(receiver)));
    eventually([&] { return refresh.started() >= 1 && clock->sleeping() > 0; }, "the first refresh");
    settle();
  }

  template <class Command>
  void send(Command command) {
    shared->commands.send(AppCommand{std::move(command)});
  }

  // Returns once every command sent before has been handled to its end and the coordinator
  // waits again. An address that fails the feed check marks the point: its handler only writes
  // the import's error text.
  void settle() {
    shared->import_status.lock()->error.clear();
    send(command::ImportFeed{""});
    eventually([&] { return !shared->import_status.lock()->error.empty(); }, "the marker");
    shared->import_status.lock()->error.clear();
    eventually([&] { return clock->sleeping() > 0; }, "the wait after the marker");
  }

  // Moves the clock on past a deadline of the coordinator and waits for what falls due.
  void advance(rt::Duration step) {
    const std::size_t passes = clock->sleeps().size();
    clock->advance(step);
    eventually([&] { return clock->sleeps().size() > passes; }, "the pass after the deadline");
    settle();
  }

  // Ends the refresh and waits until the coordinator took its end.
  void finish_refresh(std::size_t run, RefreshSummary summary) {
    ASSERT_TRUE(refresh.finish(run, summary));
    eventually([&] { return !shared->refresh.lock()->task.has_value(); });
    settle();
  }

  // The duration of the coordinator's latest wait for a deadline.
  rt::Duration last_wait() const { return clock->sleeps().back(); }

  // Runs the messages posted to the UI thread so far, as the launch's receiver would.
  static void run_ui_messages(RecordingUi& ui) {
    while (auto message = bridge().try_recv()) (*message)(ui);
  }
  RecordingUi& ui_messages() {
    run_ui_messages(ui);
    return ui;
  }

  std::optional<std::string> current() { return shared->state->lock()->current; }

  // The current wallpaper, then after each of so many timed rotations.
  std::vector<std::string> rotation_order(int rotations) {
    std::vector<std::string> order{current().value_or("(none)")};
    const auto interval = std::chrono::minutes(shared->config.copy().rotate_minutes);
    for (int i = 0; i < rotations; ++i) {
      advance(interval);
      order.push_back(current().value_or("(none)"));
    }
    return order;
  }

  std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
  std::unique_ptr<rt::Runtime> runtime;
  ImageCache cache;
  base::testing::TempDir files;
  FakeRefresh refresh;
  std::shared_ptr<FakeWallpaperJobs> wallpaper = std::make_shared<FakeWallpaperJobs>();
  std::shared_ptr<net::FailedImages> failed_images = std::make_shared<net::FailedImages>();
  std::shared_ptr<account::testing::MemorySessionStore::Contents> session_store =
      std::make_shared<account::testing::MemorySessionStore::Contents>();
  std::optional<account::AccountClients> clients;
  State state;
  Config config;
  std::shared_ptr<AppShared> shared;
  std::optional<rt::JoinHandle<void>> loop;
  RecordingUi ui;
  std::atomic<int> update_status_posts{0};
};

// The coordinator with the demo service for the account and the feeds.
class DemoServiceTest : public CoordinatorTest {
 protected:
  void SetUp() override {
    CoordinatorTest::SetUp();
    auto started = demo::DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().to_string();
    service = std::move(started).take();
  }
  void TearDown() override {
    CoordinatorTest::TearDown();
    service.reset();
  }

  std::unique_ptr<demo::DemoService> service;
};

}  // namespace kivora::app::testing
