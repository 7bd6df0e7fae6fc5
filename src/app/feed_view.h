#pragma once

// What the Feeds page shows of the feeds imported by address: a card per imported bundle, with
// its channels and designers, and a row per imported channel or RSS feed.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/app/designer_view.h"
#include "src/app/view_text.h"
#include "src/core/config/config.h"
#include "src/core/store/state.h"

namespace kivora::app {

struct FeedDesigner {
  Text name;
  Text title;  // its title, else its name
};

// One channel of an imported bundle.
struct BundleChannelEntry {
  Text channel;  // uuid
  Text designer;
  Text designer_title;
  Text group_title;
  Text label;  // the channel's title, else its source's, else the channel's name
  Text news_per_day;
  Text aspect;  // its first aspect ratio
  Text favicon;
  TagChip tag;
  bool selected = false;
};

struct FeedBundleCard {
  std::vector<FeedDesigner> designers;
  std::vector<BundleChannelEntry> channels;
  Text id;
  Text title;
  Text url;
  Text host;
  Text description;
  Text favicon;
  uint32_t selected_count = 0;
  uint32_t channel_count = 0;
  bool enabled = false;
};

struct FeedChannelRow {
  std::array<TagChip, 2> tags;
  Text id;
  Text title;
  Text url;
  Text subtitle;  // the host, and the channel's description or designer when there is one
  Text favicon;
  Text detail;    // "{aspect ratio} · {resolution}" of what is known
  uint32_t item_count = 0;
  bool is_rss = false;
  bool enabled = false;
};

struct FeedViews {
  std::vector<FeedBundleCard> bundles;
  std::vector<FeedChannelRow> channels;
};

// The host an address names; the whole text when it does not parse or has no host.
std::string feed_host(std::string_view url);

// The cards and rows of Config.external_feeds, in order, with what the state cached of them.
// The caller holds the state's lock.
FeedViews build_feed_views(const State& state, const Config& config, const std::filesystem::path& cache_dir);

}  // namespace kivora::app
