#include "src/app/imported_feeds.h"

#include <algorithm>

#include "base/ascii.h"
#include "src/core/config/desktop_sources.h"
#include "src/core/config/string_lists.h"
#include "src/core/digest/sha256.h"
#include "src/feeds/sync/check_feed_url.h"

namespace kivora::app {
namespace {

// "W:H" with 0 < W < H. The same numbers read as "H:W" make a landscape ratio; the blanks
// around W and H end up at the ends of the swapped text, where the landscape test trims them.
bool portrait_ratio(std::string_view text) {
  text = base::trim_ascii_whitespace(text);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return landscape_aspect(std::string(text.substr(colon + 1)) + ":" + std::string(text.substr(0, colon)));
}

void add_once(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// The entry of the id with the address, kind and title imported now (an empty title keeps the
// old one), added when there is none; and whether it was added.
std::pair<ExternalFeedSource*, bool> record_import(Config& config, const std::string& id, const std::string& address,
                                                   ExternalFeedKind kind, const std::string& title, bool enable) {
  for (ExternalFeedSource& feed : config.external_feeds) {
    if (feed.id != id) continue;
    feed.url = address;
    feed.kind = kind;
    if (!title.empty()) feed.title = title;
    if (enable) feed.enabled = true;
    return {&feed, false};
  }
  ExternalFeedSource added;
  added.id = id;
  added.url = address;
  added.title = title;
  added.kind = kind;
  added.enabled = true;
  config.external_feeds.push_back(std::move(added));
  return {&config.external_feeds.back(), true};
}

}  // namespace

std::string external_feed_id(std::string_view address) {
  base::Result<std::string> checked = sync::check_feed_url(address);
  const std::string normalised =
      checked.ok() ? std::move(checked).take() : std::string(base::trim_ascii_whitespace(address));
  return "ext_" + digest::short_sha256_hex(normalised);
}

bool channel_suits_desktop(const ThumbChannel& channel) {
  if (channel.aspect_ratios.empty()) return true;
  return !std::all_of(channel.aspect_ratios.begin(), channel.aspect_ratios.end(),
                      [](const std::string& ratio) { return portrait_ratio(ratio); });
}

void upsert_imported_bundle(Config& config, const std::string& id, const std::string& address, const std::string& title,
                            const ThumbFeedWireIn& bundle, bool enable) {
  std::vector<std::string> known;
  std::vector<std::string> by_default;
  for (const ThumbSource& source : bundle.sources()) {
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        add_once(known, channel.uuid);
        if (channel_suits_desktop(channel) && !channel.min_tier) add_once(by_default, channel.uuid);
      }
    }
  }
  if (by_default.empty()) by_default = known;

  auto [feed, added] = record_import(config, id, address, ExternalFeedKind::Bundle, title, enable);
  if (added) {
    feed->selected_channels = std::move(by_default);
  } else {
    keep_listed(feed->selected_channels, known);
    for (const std::string& uuid : by_default) {
      if (std::ranges::find(feed->known_channels, uuid) == feed->known_channels.end())
        add_once(feed->selected_channels, uuid);
    }
  }
  feed->known_channels = std::move(known);
}

void upsert_imported_feed(Config& config, const std::string& id, const std::string& address, ExternalFeedKind kind,
                          const std::string& title, bool enable) {
  auto [feed, added] = record_import(config, id, address, kind, title, enable);
  if (added) return;
  feed->selected_channels.clear();
  feed->known_channels.clear();
}

}  // namespace kivora::app
