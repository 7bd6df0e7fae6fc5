#include "src/app/sync_refresh/sync_refresh.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/eventually.h"
#include "lib/json/json.h"
#include "src/app/sync_refresh/cache_sweep.h"
#include "src/app/sync_refresh/refresh_test_support.h"
#include "src/core/config/selection_test_support.h"
#include "src/core/store/load.h"
#include "src/runtime/channel.h"
#include "src/runtime/runtime.h"
#include "src/service/net/test_server.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::sync {
namespace {

namespace fs = std::filesystem;
using kivora::testing::imported_feed;

constexpr std::string_view kRss = R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Late</title>
<item><guid>late-1</guid><title>Late one</title><enclosure url="/images/late-1.png" type="image/png"/></item>
</channel></rss>)";

// A feed server that answers only once released, as a stalled host would.
class StallServer {
 public:
  StallServer() {
    server_.server().Get("/late.xml", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return open_; });
      response.set_content(std::string(kRss), "application/rss+xml");
    });
    server_.start();
  }
  ~StallServer() { release(); }

  void release() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    released_.notify_all();
  }
  std::string url() const { return server_.url("/late.xml"); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
  net::testing::TestServer server_;
};

class SyncRefreshTest : public testing::RefreshTest {
 protected:
  SyncRefreshTest() {
    config_.site_url = demo_->url();
    config_.designer = "aurora";
    // Three bundle channels, two JSON Feed channels and two RSS feeds; the copies differ by
    // their query, so each is a feed of its own.
    config_.subscriptions = {"aurora-world", "aurora-tech", "mono-world"};
    const std::string site = demo_->url();
    config_.external_feeds = {
        imported_feed("ext_json1", site + "/feeds/external/photos.json?copy=1", ExternalFeedKind::Channel),
        imported_feed("ext_json2", site + "/feeds/external/photos.json?copy=2", ExternalFeedKind::Channel),
        imported_feed("ext_rss1", site + "/feeds/rss/wire.xml?copy=1", ExternalFeedKind::Rss),
        imported_feed("ext_rss2", site + "/feeds/rss/wire.xml?copy=2", ExternalFeedKind::Rss),
    };
  }

  // Every cache file, relative to the cache folder.
  base::FxHashSet<std::string> cache_files() {
    base::FxHashSet<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(place_.cache_dir)) {
      if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(place_.cache_dir).generic_string());
    }
    return files;
  }

  // Every file the state lists is there, and nothing else is.
  void expect_cache_matches_state() { EXPECT_EQ(cache_files(), files_in_use(state())); }

  size_t demo_requests(std::string_view path) { return demo_->requests_to(path).size(); }

  std::unique_ptr<demo::DemoService> demo_ = demo::DemoService::start().take();
};

TEST_F(SyncRefreshTest, FetchesEverySourceThenDoesNoWorkWhileNothingChanged) {
  const app::RefreshSummary first = refresh();
  EXPECT_EQ(first.feeds_total, 8u);  // the bundle, 3 channels, 4 imported feeds
  EXPECT_EQ(first.feeds_ok, 8u);
  EXPECT_GT(first.new_wallpapers, 0u);
  EXPECT_GT(first.images, first.new_wallpapers);  // icons and thumbnails too
  EXPECT_GT(progress_.load(), 0);

  State stored = state();
  ASSERT_TRUE(stored.thumb.has_value());
  EXPECT_EQ(stored.thumb_url, demo_->url() + "/feeds/thumb.json");
  EXPECT_EQ(stored.channels.size(), 7u);
  for (const char* key : {"aurora-world", "aurora-tech", "mono-world", "ext:ext_json1:self", "ext:ext_json2:self",
                          "ext:ext_rss1:self", "ext:ext_rss2:self"}) {
    ASSERT_TRUE(stored.channels.contains(key)) << key;
    const CachedChannel& channel = stored.channels.at(key);
    EXPECT_FALSE(channel.feed.items.empty()) << key;
    EXPECT_TRUE(stored.etags.contains(channel.url)) << key;
    for (const FeedItem& item : channel.feed.items) EXPECT_TRUE(stored.files.contains(item.image)) << item.image;
  }
  EXPECT_TRUE(stored.etags.contains(stored.thumb_url));
  EXPECT_EQ(stored.channels.at("ext:ext_rss1:self").feed.uuid, "ext:ext_rss1:self");
  ASSERT_TRUE(stored.last_refresh.has_value());
  EXPECT_EQ(stored.last_refresh->ok, 8u);
  EXPECT_EQ(stored.last_refresh->total, 8u);
  EXPECT_EQ(stored.telemetry.sync_ok, 1u);
  EXPECT_EQ(uint64_t{stored.telemetry.dl_fast} + stored.telemetry.dl_medium + stored.telemetry.dl_slow, first.images);
  expect_cache_matches_state();
  // What reached the disk is the state as it ended.
  State saved = store::load_file(root_ / "state.json");
  saved.generation = stored.generation;
  EXPECT_EQ(saved, stored);

  demo_->clear_requests();
  const app::RefreshSummary second = refresh();
  EXPECT_EQ(second, (app::RefreshSummary{8, 8, 0, 0}));
  for (const demo::RecordedRequest& recorded : demo_->requests()) {
    EXPECT_EQ(recorded.status, 304) << recorded.target;
    EXPECT_TRUE(recorded.header("if-none-match").has_value()) << recorded.target;
  }
  EXPECT_EQ(demo_->requests().size(), 8u);
  EXPECT_EQ(state().channels, stored.channels);
}

TEST_F(SyncRefreshTest, AnItemRemovedUpstreamLosesItsCachedFiles) {
  refresh();
  State before = state();
  ChannelFeed channel = before.channels.at("aurora-world").feed;
  const FeedItem removed = channel.items.back();
  channel.items.pop_back();
  const std::string removed_file = before.files.at(removed.image).file;
  ASSERT_TRUE(fs::exists(place_.cache_dir / removed_file));

  // Served without an entity tag this time.
  demo_->queue_answer("GET", "/feeds/channels/aurora-world.json",
                      demo::CannedAnswer(200, json::json_write_compact(channel)));
  refresh();

  State after = state();
  EXPECT_EQ(after.channels.at("aurora-world").feed.items.size(), channel.items.size());
  EXPECT_FALSE(after.files.contains(removed.image));
  // Its thumbnail stays: the bundle shows the same picture as a preview.
  EXPECT_FALSE(fs::exists(place_.cache_dir / removed_file));
  EXPECT_FALSE(after.etags.contains(after.channels.at("aurora-world").url));
  expect_cache_matches_state();
}

TEST_F(SyncRefreshTest, SourcesThatFailLowerTheCountsAndKeepWhatWasStored) {
  refresh();
  const State before = state();
  // One RSS feed answers garbage, a bundle channel is gone, another is for members only.
  demo_->queue_answer("GET", "/feeds/rss/wire.xml", demo::CannedAnswer(200, "{{{ not a feed", "text/plain"));
  demo_->queue_answer("GET", "/feeds/channels/aurora-tech.json", demo::CannedAnswer(404, "{}"));
  demo_->queue_answer("GET", "/feeds/channels/mono-world.json", demo::CannedAnswer(403, "{}"));

  const app::RefreshSummary summary = refresh();
  EXPECT_EQ(summary.feeds_total, 8u);
  EXPECT_EQ(summary.feeds_ok, 5u);
  const State after = state();
  EXPECT_EQ(after.channels, before.channels);
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.last_refresh->ok, 5u);
  expect_cache_matches_state();
}

TEST_F(SyncRefreshTest, AStalledSourceHoldsUpNoOther) {
  StallServer stall;
  config_.external_feeds.push_back(imported_feed("ext_late", stall.url(), ExternalFeedKind::Rss));
  auto fast = net::HttpClient::create([] {
                net::ClientProfile profile = net::standard_client_profile();
                // Short for the stalled source, yet long enough for every other feed's answer
                // from the local server on a loaded machine.
                profile.total_timeout = std::chrono::seconds(3);
                return profile;
              }())
                  .take();
  net_.client = fast;
  // Time-outs of a real clock, repeats without waiting.
  auto clock = std::make_shared<rt::ManualClock>();
  clock->set_auto_advance(true);
  runtime_->shutdown();
  runtime_ = rt::Runtime::create({clock, 2}).take();

  const app::RefreshSummary summary = refresh();
  EXPECT_EQ(summary.feeds_total, 9u);
  EXPECT_EQ(summary.feeds_ok, 8u);
  EXPECT_FALSE(state().channels.contains("ext:ext_late:self"));
  expect_cache_matches_state();
}

TEST_F(SyncRefreshTest, ARefreshAbortedByANewerOneLeavesTheStateWhole) {
  StallServer stall;
  config_.external_feeds.push_back(imported_feed("ext_late", stall.url(), ExternalFeedKind::Rss));
  auto aborted = runtime_->handle().spawn(sync_refresh(request(), place_));
  // Wait until every other source is merged and only the stalled one is outstanding.
  ASSERT_TRUE(host::shell::testing::eventually([&] { return state().channels.size() >= 7; }));
  ASSERT_EQ(state().channels.size(), 7u);
  generation_->fetch_add(1);
  aborted.abort();
  stall.release();

  const app::RefreshSummary newer = refresh();
  EXPECT_EQ(newer.feeds_ok, 9u);
  const State after = state();
  EXPECT_EQ(after.channels.size(), 8u);
  for (const auto& [url, file] : after.files) EXPECT_TRUE(fs::exists(place_.cache_dir / file.file)) << url;
  // Files of the aborted refresh that nobody recorded go with the next sweep.
  refresh();
  expect_cache_matches_state();
}

// Ends only when the run time's shut-down aborts it.
rt::Async<void> wait_for_the_shutdown(rt::Receiver<int> never) { co_await never.recv(); }

TEST_F(SyncRefreshTest, ARefreshTheShutDownStopsIsNotRecordedAsFailed) {
  auto [keep_open, never] = rt::unbounded_channel<int>();
  auto probe = runtime_->handle().spawn(wait_for_the_shutdown(std::move(never)));
  // Held at its first look at the state, the refresh is in the middle of a step when the run
  // time begins to stop, and every job it then starts is cancelled unstarted.
  std::optional<base::Locked<State>::Guard> held(state_->lock());
  auto stopped = runtime_->handle().spawn(sync_refresh(request(), place_));
  std::thread shutdown([this] { runtime_->shutdown(); });
  const bool stopping = host::shell::testing::eventually([&] { return probe.is_finished(); });
  held.reset();
  shutdown.join();
  ASSERT_TRUE(stopping);

  EXPECT_TRUE(stopped.is_finished());
  const State after = state();
  EXPECT_FALSE(after.last_refresh.has_value());
  EXPECT_EQ(after.telemetry.sync_fail, 0u);
  EXPECT_EQ(after.telemetry.sync_ok, 0u);
  EXPECT_FALSE(fs::exists(root_ / "state.json"));
}

TEST(CacheSweepTest, DeletesOnlyOldFilesNoOneUsesAndOnlyOnceTheStateIsSaved) {
  const base::testing::TempDir root;
  const fs::path cache = root / "cache";
  fs::create_directories(cache / "20260101");
  for (const char* name : {"20260101/used.png", "20260101/unused.png", "stray.tmp", "late.png"}) {
    std::ofstream(cache / name) << "x";
  }
  fs::create_symlink(root / "elsewhere", cache / "link");
  const auto old_enough = fs::file_time_type::clock::now() + std::chrono::milliseconds(1);
  fs::last_write_time(cache / "late.png", old_enough + std::chrono::seconds(5));

  CacheFolder folder_of{cache, std::make_shared<store::SaveLock>(root / "state.json")};
  const base::FxHashSet<std::string> in_use = {"20260101/used.png"};
  // A snapshot that cannot be written (empty bytes) deletes nothing.
  EXPECT_EQ(sweep_cache_and_save(StateSnapshot{"", 1}, in_use, folder_of, old_enough), 0u);
  EXPECT_TRUE(fs::exists(cache / "20260101/unused.png"));

  EXPECT_EQ(sweep_cache_and_save(StateSnapshot{"{}", 2}, in_use, folder_of, old_enough), 3u);
  EXPECT_TRUE(fs::exists(cache / "20260101/used.png"));
  EXPECT_TRUE(fs::exists(cache / "late.png"));  // written after the refresh began
  EXPECT_FALSE(fs::exists(cache / "20260101/unused.png"));
  EXPECT_FALSE(fs::exists(cache / "stray.tmp"));
  EXPECT_FALSE(fs::is_symlink(cache / "link"));
  EXPECT_TRUE(fs::exists(root / "state.json"));
}

}  // namespace
}  // namespace kivora::sync
