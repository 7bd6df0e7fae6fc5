#pragma once

// Cached channels, downloaded images and dates for the tests of the coordinator's module.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "lib/json/date_time.h"
#include "src/core/config/selection_test_support.h"
#include "src/core/feed/cache_records.h"
#include "src/core/store/state.h"

namespace kivora::app::testing {

using namespace kivora::testing;

inline json::UtcTime hours_ago(double hours) {
  json::UtcTime now = json::UtcTime::now();
  return json::UtcTime{now.unix_secs - static_cast<int64_t>(hours * 3600), 0};
}

// An item with an image at "https://img.example/{id}.jpg".
inline FeedItem item(std::string id, std::optional<json::UtcTime> published = std::nullopt,
                     std::string aspect_ratio = "") {
  FeedItem made;
  made.image = "https://img.example/" + id + ".jpg";
  made.title = "title " + id;
  made.image_title = "image " + id;
  made.id = std::move(id);
  made.date_published = published;
  made.aspect_ratio = std::move(aspect_ratio);
  return made;
}

inline CachedChannel cached_channel(std::vector<FeedItem> items, bool is_custom = false) {
  CachedChannel made;
  made.url = "https://feeds.example/channel";
  made.feed.is_custom = is_custom;
  made.feed.items = std::move(items);
  return made;
}

inline CustomSubscription custom_subscription(std::string combo_uuid, std::string aspect_ratio = "16:9",
                                              std::string status = "active") {
  CustomSubscription made;
  made.combo_uuid = std::move(combo_uuid);
  made.aspect_ratio = std::move(aspect_ratio);
  made.status = std::move(status);
  made.enabled = true;
  return made;
}

// A cache folder and the state's record of what lies in it.
class ImageCache {
 public:
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Writes a file for the address and records it in the state.
  std::filesystem::path download(State& state, const std::string& address) {
    const std::string name = "20240101/" + std::to_string(next_++) + ".jpg";
    std::filesystem::create_directories(dir() / "20240101");
    base::testing::write_file(dir() / name, "image of " + address);
    state.files[address] = CachedFile{name, json::UtcTime::now()};
    return dir() / name;
  }

  // Every image of the channel.
  void download_all(State& state, const CachedChannel& channel) {
    for (const FeedItem& entry : channel.feed.items) download(state, entry.image);
  }

 private:
  base::testing::TempDir dir_;
  int next_ = 0;
};

}  // namespace kivora::app::testing
