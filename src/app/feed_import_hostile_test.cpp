// Imports of addresses a user may paste that answer badly or not at all: the page is told what
// went wrong (or that the import still runs), and nothing of the feed is saved.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "src/app/coordinator_test_support.h"
#include "src/app/feed_import.h"
#include "src/app/imported_feeds.h"
#include "src/core/feed/newest_items.h"
#include "src/service/net/test_server.h"

namespace kivora::app {
namespace {

using namespace testing;

constexpr size_t kHugeBody = size_t{3} << 30;

std::string rss_with_items(size_t count) {
  std::string feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Flood</title>\n";
  for (size_t n = 0; n < count; ++n) {
    feed += fmt::format(
        "<item><guid>f{0}</guid><title>Entry {0}</title>"
        "<enclosure url=\"https://img.example/f{0}.png\" type=\"image/png\"/></item>\n",
        n);
  }
  return feed + "</channel></rss>";
}

// A web page, a body of 3 GB, a feed of 100,000 items, and a server that takes the request
// and never answers.
class BadFeedServer {
 public:
  BadFeedServer() : flood_(rss_with_items(100'000)) {
    server_.server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><html><head><title>Shop</title></head><body><p>Hi</p></body></html>",
                           "text/html");
    });
    server_.server().Get("/huge", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kHugeBody, "application/json", [this](size_t, size_t, httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, ' ');
        sent_ += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.server().Get("/flood.xml", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(flood_, "application/rss+xml");
    });
    server_.server().Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      waiting_ = true;
      released_.wait(lock, [this] { return release_; });
      response.status = 404;
    });
    server_.start();
  }
  ~BadFeedServer() { release(); }

  std::string url(const std::string& path) const { return server_.url(path); }
  size_t sent() const { return sent_.load(); }
  bool waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  std::string flood_;
  std::atomic<size_t> sent_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  bool waiting_ = false;
  bool release_ = false;
  net::testing::TestServer server_;  // stops before what its handlers use goes
};

class HostileImportTest : public DemoServiceTest {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    launch();
  }

  void begin_import(const std::string& address) {
    {
      auto import = shared->import_status.lock();
      import->error.clear();
      import->result.clear();
    }
    send(command::ImportFeed{address});
  }
  std::pair<std::string, std::string> finished_import() {
    eventually(
        [&] {
          auto import = shared->import_status.lock();
          return !import->busy && (!import->error.empty() || !import->result.empty());
        },
        "the import's end");
    auto import = shared->import_status.lock();
    return {import->error, import->result};
  }
  std::pair<std::string, std::string> import(const std::string& address) {
    begin_import(address);
    return finished_import();
  }
  void expect_nothing_saved() {
    EXPECT_TRUE(config_snapshot(*shared).external_feeds.empty());
    auto state = shared->state->lock();
    EXPECT_TRUE(state->external_thumbs.empty());
    for (const auto& [key, cached] : state->channels) EXPECT_FALSE(key.starts_with("ext:")) << key;
  }

  BadFeedServer bad;
};

TEST_F(HostileImportTest, AnAddressThatIsNotHttpIsRefusedBeforeAnythingIsFetched) {
  for (const char* address :
       {"ftp://feeds.example/a.xml", "file:///etc/passwd", "javascript:alert(1)", "feeds.example/rss", "http://"}) {
    EXPECT_EQ(import(address).first, "Enter a valid http:// or https:// feed URL.") << address;
  }
  expect_nothing_saved();
}

TEST_F(HostileImportTest, AWebPageIsNotAFeed) {
  const auto [error, result] = import(bad.url("/page"));
  EXPECT_TRUE(error.starts_with("Could not parse feed: ")) << error;
  EXPECT_EQ(result, "");
  expect_nothing_saved();
}

TEST_F(HostileImportTest, ABodyOfGigabytesIsCutOffEarly) {
  const auto [error, result] = import(bad.url("/huge"));
  EXPECT_TRUE(error.starts_with("Could not reach feed: ")) << error;
  EXPECT_LT(bad.sent(), kHugeBody / 16) << "the transfer stopped long before the end";
  expect_nothing_saved();
}

TEST_F(HostileImportTest, AFeedOfAHundredThousandItemsKeepsOnlyTheNewest) {
  const std::string address = bad.url("/flood.xml");
  const auto [error, result] = import(address);
  EXPECT_EQ(error, "");
  EXPECT_EQ(result, fmt::format("Imported RSS feed: Flood ({} wallpapers)", kItemsPerFeed));
  auto state = shared->state->lock();
  const std::string key = "ext:" + external_feed_id(address) + ":self";
  ASSERT_TRUE(state->channels.contains(key));
  EXPECT_EQ(state->channels.at(key).feed.items.size(), kItemsPerFeed);
}

TEST_F(HostileImportTest, WhileAServerKeepsSilentTheImportRunsAndNoOtherCutsIn) {
  begin_import(bad.url("/silent"));
  ASSERT_TRUE(eventually([&] { return bad.waiting(); }, "the request at the silent server"));
  ASSERT_TRUE(eventually(
      [&] {
        const std::vector<UiSnapshot>& published = ui_messages().snapshots;
        return !published.empty() && published.back().import_busy;
      },
      "the page told that the import runs"));

  // Another address while it runs, good or not, is dropped: the running import keeps its busy
  // state (and the page its disabled button), and nothing is saved meanwhile.
  const std::size_t published = ui_messages().snapshots.size();
  send(command::ImportFeed{service->url() + "/feeds/thumb.json"});
  send(command::ImportFeed{"ftp://feeds.example/a.xml"});
  // Its view data, published after the two are handled.
  send(command::ConfigChanged{ConfigChange::Display});
  ASSERT_TRUE(eventually([&] { return ui_messages().snapshots.size() > published; }, "the commands after the imports"));
  EXPECT_TRUE(ui.snapshots.back().import_busy);
  {
    auto import = shared->import_status.lock();
    EXPECT_TRUE(import->busy);
    EXPECT_EQ(import->error, "");
  }
  expect_nothing_saved();

  // The server hangs up at last: the import ends with its failure.
  bad.release();
  const auto [error, result] = finished_import();
  EXPECT_TRUE(error.starts_with("Could not reach feed: ")) << error;
  expect_nothing_saved();
}

}  // namespace
}  // namespace kivora::app
