#include "src/app/wallpaper_item.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "base/fx_hash.h"
#include "src/app/cached_image.h"
#include "src/app/source_selection.h"

namespace kivora::app {
namespace {

constexpr std::string_view kExternalPrefix = "ext:";
constexpr std::string_view kSelf = "self";

// The place of a channel in a bundle.
struct BundlePlace {
  const ThumbSource* source = nullptr;
  const ThumbDesigner* designer = nullptr;
  const ThumbChannel* channel = nullptr;
};

std::optional<BundlePlace> find_place(const ThumbFeedWireIn& bundle, std::string_view uuid) {
  for (const ThumbSource& source : bundle.sources()) {
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        if (channel.uuid == uuid) return BundlePlace{&source, &designer, &channel};
      }
    }
  }
  return std::nullopt;
}

const std::string& title_or_name(const std::string& title, const std::string& name) {
  return title.empty() ? name : title;
}

// "ext:{feed id}:{channel}" split into the feed id and the channel part.
struct ExternalKey {
  std::string_view feed_id;
  std::string_view channel;
};

std::optional<ExternalKey> parse_external_key(std::string_view key) {
  if (!key.starts_with(kExternalPrefix)) return std::nullopt;
  std::string_view rest = key.substr(kExternalPrefix.size());
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return ExternalKey{rest.substr(0, colon), rest.substr(colon + 1)};
}

// What the items of one channel share: the labels of its source and designer and its icon.
struct ChannelOrigin {
  std::string source_label;
  std::optional<std::string> designer_label;
  std::optional<std::string> icon_address;
};

void take_labels(ChannelOrigin& origin, const BundlePlace& place) {
  origin.source_label = title_or_name(place.source->title, place.source->name);
  origin.designer_label = title_or_name(place.designer->title, place.designer->name);
}

const std::optional<std::string>& first_present(std::initializer_list<const std::optional<std::string>*> addresses) {
  static const std::optional<std::string> none;
  for (const std::optional<std::string>* address : addresses) {
    if (*address) return *address;
  }
  return none;
}

ChannelOrigin channel_origin(const State& state, const std::string& key, const ChannelFeed& feed) {
  ChannelOrigin origin;
  std::optional<BundlePlace> place;
  std::optional<ExternalKey> external = parse_external_key(key);
  if (external && external->channel != kSelf) {
    auto stored = state.external_thumbs.find(std::string(external->feed_id));
    if (stored != state.external_thumbs.end()) place = find_place(stored->second.feed, external->channel);
    if (place) {
      origin.icon_address = first_present(
          {&place->channel->favicon, &place->source->favicon, &feed.favicon, &stored->second.favicon});
    } else {
      origin.icon_address = feed.favicon;
    }
  } else if (!external && state.thumb && (place = find_place(*state.thumb, key))) {
    origin.icon_address = place->source->favicon;
  } else {
    origin.icon_address = feed.favicon;
  }
  if (place) {
    take_labels(origin, *place);
  } else {
    // A channel that no bundle lists names its source and designer itself, if at all.
    origin.source_label = feed.source_name.value_or("");
    origin.designer_label = feed.designer_title;
  }
  return origin;
}

bool takes_item(bool all_items, const FeedItem& item) {
  return all_items || item.aspect_ratio.empty() || item.aspect_ratio == "16:9";
}

bool newer_first(const WallpaperItem& a, const WallpaperItem& b) {
  const auto& da = a.item.date_published;
  const auto& db = b.item.date_published;
  if (da.has_value() != db.has_value()) return da.has_value();
  if (da && *da != *db) return *da > *db;
  return a.id() < b.id();
}

}  // namespace

const std::string& item_key(const WallpaperItem& item) {
  if (item.external || item.item.external_url.empty()) return item.id();
  return item.item.external_url;
}

std::vector<WallpaperItem> build_wallpaper_items(const State& state, const Config& config,
                                                 const std::filesystem::path& cache_dir) {
  const SourceSelection selection = source_selection(config, state.custom_subscriptions);
  const base::FxHashSet<std::string> subscribed(config.subscriptions.begin(), config.subscriptions.end());
  // Visited in key order, so that which of two equal ids is kept does not depend on hashing.
  std::map<std::string_view, const CachedChannel*> channels;
  for (const auto& [key, channel] : state.channels) channels.emplace(key, &channel);

  std::vector<WallpaperItem> items;
  base::FxHashSet<std::string> seen;
  for (const auto& [key_view, cached] : channels) {
    const std::string key(key_view);
    if (!selection.selected(key)) continue;
    const bool through_sources = selection.desktop_customs.contains(key) || selection.external_keys.contains(key);
    const bool all_items = through_sources || cached->feed.is_custom;
    const bool external = selection.external_keys.contains(key) && !subscribed.contains(key);
    const ChannelOrigin origin = channel_origin(state, key, cached->feed);
    std::optional<std::filesystem::path> icon;
    if (origin.icon_address) icon = cached_file(state, cache_dir, *origin.icon_address);

    for (const FeedItem& feed_item : cached->feed.items) {
      if (!takes_item(all_items, feed_item)) continue;
      std::optional<std::filesystem::path> image = cached_file(state, cache_dir, feed_item.image);
      if (!image || seen.contains(feed_item.id)) continue;
      seen.insert(feed_item.id);
      items.push_back(WallpaperItem{
          .item = feed_item,
          .image_path = std::move(*image),
          .thumbnail_path = cached_file(state, cache_dir, feed_item.thumb_url),
          .channel_key = key,
          .source_label = origin.source_label,
          .designer_label = origin.designer_label,
          .source_icon_path = icon,
          .external = external,
      });
    }
  }
  std::sort(items.begin(), items.end(), newer_first);
  return items;
}

}  // namespace kivora::app
