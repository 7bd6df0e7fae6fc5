// Feeds and images served the way broken or hostile sites serve them: a refresh still ends soon,
// with bounded memory and disk, and says what it cut.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "host/shell/testing/recording_logger.h"
#include "src/core/config/selection_test_support.h"
#include "src/core/feed/newest_items.h"
#include "src/service/net/test_server.h"
#include "src/runtime/runtime.h"
#include "src/app/sync_refresh/refresh_test_support.h"

namespace kivora::sync {
namespace {

namespace fs = std::filesystem;
using host::shell::testing::RecordingLogger;
using kivora::testing::imported_feed;

// Enough of a PNG for the download's check of the leading bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p');

// Item n is published n days after 1 January 2000; the items come in an order that jumps
// about, so that the newest are spread over the whole document.
int64_t published(size_t position, size_t count) { return 946'684'800 + int64_t((position * 7919) % count) * 86'400; }

std::string rss_feed(size_t count) {
  std::string feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Endless</title>\n";
  for (size_t n = 0; n < count; ++n) {
    const time_t when = static_cast<time_t>(published(n, count));
    struct tm parts {};
    gmtime_r(&when, &parts);
    char date[64];
    strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    feed += fmt::format(
        "<item><guid>r{0}</guid><title>Entry {0}</title><pubDate>{1}</pubDate>"
        "<enclosure url=\"/img/r{0}.png\" type=\"image/png\"/></item>\n",
        n, date);
  }
  return feed + "</channel></rss>";
}

std::string json_feed(size_t count) {
  std::string feed = R"({"version":"https://jsonfeed.org/version/1.1","title":"Endless","items":[)";
  for (size_t n = 0; n < count; ++n) {
    const time_t when = static_cast<time_t>(published(n, count));
    struct tm parts {};
    gmtime_r(&when, &parts);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &parts);
    feed += fmt::format(R"({}{{"id":"j{}","title":"Entry","date_published":"{}","image":"/img/j{}.png"}})",
                        n == 0 ? "" : ",", n, date, n);
  }
  return feed + "]}";
}

// Serves feeds, small images, and images that arrive one byte a second.
class HostileServer {
 public:
  HostileServer() {
    server_.server().Get(R"(/img/.*)", [this](const httplib::Request&, httplib::Response& response) {
      ++image_requests_;
      response.set_content(kPng, "image/png");
    });
    // A page where an image should be, and an image the server says is gone for good.
    server_.server().Get(R"(/bad/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      count(request.path);
      response.set_content("<!doctype html><p>Nothing to see here</p>", "text/html");
    });
    server_.server().Get(R"(/gone/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      count(request.path);
      response.status = 410;
    });
    server_.server().Get(R"(/drip/.*)", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(1000, "image/png", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (!sink.write(kPng.data() + offset % kPng.size(), 1)) return false;
        std::unique_lock lock(mutex_);
        return !stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
      });
    });
    server_.start();
  }
  ~HostileServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
  }

  // Serves the body at the path from now on, in place of what it served before.
  void serve(const std::string& path, std::string body, const char* type) {
    std::lock_guard lock(mutex_);
    const bool first = !documents_.contains(path);
    documents_[path] = std::move(body);
    if (!first) return;
    server_.server().Get(path, [this, path, type](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(documents_.at(path), type);
    });
  }
  int requests_to(const std::string& path) {
    std::lock_guard lock(mutex_);
    return requests_[path];
  }
  // With a user name and password in it, which no log line may show.
  std::string url_with_password(const std::string& path) const {
    return fmt::format("http://reader:secret@127.0.0.1:{}{}", server_.port(), path);
  }
  std::string url(const std::string& path) const { return server_.url(path); }
  int image_requests() const { return image_requests_.load(); }

 private:
  void count(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++requests_[path];
  }

  std::atomic<int> image_requests_{0};
  std::mutex mutex_;
  std::map<std::string, std::string> documents_;
  std::map<std::string, int> requests_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  net::testing::TestServer server_;  // stops before what its handlers use goes
};

class HostileFeedsTest : public testing::RefreshTest {
 protected:
  HostileFeedsTest() {
    // The service's bundle is not found here, which fails that one source only.
    config_.site_url = server_.url("");
    RecordingLogger::installed().take_lines();
  }

  // The log lines of the refresh that hold `text`.
  static std::vector<std::string> lines_with(const std::vector<std::string>& lines, std::string_view text) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  HostileServer server_;
};

// Twenty times the items a feed keeps make the point; a hundred thousand, as a hostile feed
// may hold, cost the sanitizer build half a minute. The memory such a feed may take while it is
// read is the feed readers' own test.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kHostileItems = 10'000;
#else
constexpr size_t kHostileItems = 100'000;
#endif

TEST_F(HostileFeedsTest, AHugeFeedKeepsTheNewestAndBoundsTheDownloads) {
  constexpr size_t kItems = kHostileItems;
  server_.serve("/endless.xml", rss_feed(kItems), "application/rss+xml");
  server_.serve("/endless.json", json_feed(kItems), "application/feed+json");
  config_.external_feeds = {
      imported_feed("rss", server_.url_with_password("/endless.xml"), ExternalFeedKind::Rss),
      imported_feed("json", server_.url_with_password("/endless.json"), ExternalFeedKind::Channel),
  };
  place_.limits.images = 40;

  const app::RefreshSummary summary = refresh();
  EXPECT_EQ(summary.feeds_ok, 2u);  // the two feeds; the service's bundle is missing
  EXPECT_EQ(summary.images, 40u);
  EXPECT_EQ(server_.image_requests(), 40);

  const State state = this->state();
  const int64_t oldest_kept = 946'684'800 + int64_t(kItems - kItemsPerFeed) * 86'400;
  for (const char* key : {"ext:rss:self", "ext:json:self"}) {
    ASSERT_TRUE(state.channels.contains(key)) << key;
    const std::vector<FeedItem>& items = state.channels.at(key).feed.items;
    ASSERT_EQ(items.size(), kItemsPerFeed) << key;
    for (const FeedItem& item : items) {
      ASSERT_TRUE(item.date_published.has_value()) << key << " " << item.id;
      EXPECT_GE(item.date_published->unix_secs, oldest_kept) << key << " " << item.id;
    }
  }
  EXPECT_EQ(state.files.size(), 40u);

  // One line for each feed the bound cut, naming it without its password, and one for the
  // images left for the next refresh.
  const std::vector<std::string> lines = RecordingLogger::installed().take_lines();
  std::vector<std::string> cuts = lines_with(lines, "kept the newest");
  std::sort(cuts.begin(), cuts.end());
  for (const std::string& held_back : lines_with(lines, "wait for the next refresh")) cuts.push_back(held_back);
  const std::string site = server_.url("");
  const std::string of_all = fmt::format(": kept the newest 500 of its {} items", kItems);
  EXPECT_EQ(cuts, (std::vector<std::string>{
                      "WARN kivora::sync: feed " + site + "/endless.json" + of_all,
                      "WARN kivora::sync: feed " + site + "/endless.xml" + of_all,
                      "WARN kivora::sync: refresh: 960 images wait for the next refresh (at most 40 downloads per "
                      "refresh)",
                  }));
}

TEST_F(HostileFeedsTest, ImagesThatDripHoldNoDownloadSlotPastTheDeadline) {
  // Six images, as many as there are download slots, each sent one byte a second.
  std::string feed = "<rss version=\"2.0\"><channel><title>Slow</title>";
  for (int n = 0; n < 6; ++n) {
    feed += fmt::format("<item><guid>d{0}</guid><enclosure url=\"{1}\" type=\"image/png\"/></item>", n,
                        server_.url_with_password(fmt::format("/drip/{}.png", n)));
  }
  server_.serve("/slow.xml", feed + "</channel></rss>", "application/rss+xml");
  config_.external_feeds = {imported_feed("slow", server_.url("/slow.xml"), ExternalFeedKind::Rss)};
  place_.limits.image_deadline = std::chrono::milliseconds(1500);

  const app::RefreshSummary summary = refresh();
  EXPECT_EQ(summary.feeds_ok, 1u);
  EXPECT_EQ(summary.images, 0u);
  EXPECT_TRUE(state_->copy().files.empty());

  std::vector<std::string> given_up = lines_with(RecordingLogger::installed().take_lines(), "WARN kivora::sync: image ");
  std::sort(given_up.begin(), given_up.end());
  std::vector<std::string> expected;
  for (int n = 0; n < 6; ++n) {
    const std::string address = server_.url(fmt::format("/drip/{}.png", n));
    expected.push_back(fmt::format("WARN kivora::sync: image {0}: GET {0}: no whole answer within 1.5 s", address));
  }
  EXPECT_EQ(given_up, expected);
}

TEST_F(HostileFeedsTest, AnImageThatFailsForGoodIsAskedForAgainOnlyOnceItsItemChanges) {
  auto feed = [](const char* title) {
    return fmt::format(
        "<rss version=\"2.0\"><channel><title>Broken</title>"
        "<item><guid>a</guid><title>{}</title><enclosure url=\"/bad/a.png\" type=\"image/png\"/></item>"
        "<item><guid>b</guid><title>Gone</title><enclosure url=\"/gone/b.png\" type=\"image/png\"/></item>"
        "<item><guid>c</guid><title>Fine</title><enclosure url=\"/img/c.png\" type=\"image/png\"/></item>"
        "</channel></rss>",
        title);
  };
  server_.serve("/broken.xml", feed("First"), "application/rss+xml");
  config_.external_feeds = {imported_feed("broken", server_.url("/broken.xml"), ExternalFeedKind::Rss)};

  EXPECT_EQ(refresh().images, 1u);
  // Neither failure is worth a second attempt within the refresh.
  EXPECT_EQ(server_.requests_to("/bad/a.png"), 1);
  EXPECT_EQ(server_.requests_to("/gone/b.png"), 1);
  const std::vector<std::string> first = lines_with(RecordingLogger::installed().take_lines(), "WARN kivora::sync: image");
  EXPECT_EQ(first.size(), 2u) << ::testing::PrintToString(first);

  // Unchanged items: neither is fetched again, and nothing more is said of them.
  EXPECT_EQ(refresh().images, 0u);
  EXPECT_EQ(server_.requests_to("/bad/a.png"), 1);
  EXPECT_EQ(server_.requests_to("/gone/b.png"), 1);
  EXPECT_TRUE(lines_with(RecordingLogger::installed().take_lines(), "WARN kivora::sync: image").empty());

  // The first item changes: its image is tried again; the other failure still stands.
  server_.serve("/broken.xml", feed("Second"), "application/rss+xml");
  refresh();
  EXPECT_EQ(server_.requests_to("/bad/a.png"), 2);
  EXPECT_EQ(server_.requests_to("/gone/b.png"), 1);
}

}  // namespace
}  // namespace kivora::sync
