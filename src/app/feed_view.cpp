#include "src/app/feed_view.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/fx_hash.h"
#include "src/app/cached_image.h"
#include "src/app/news_per_day.h"
#include "src/feeds/rss/web_address.h"

namespace kivora::app {
namespace {

bool has_text(const std::optional<std::string>& text) { return text && !text->empty(); }

// "{a} · {b}" of the texts that are not empty.
std::string joined(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return fmt::format("{} · {}", a, b);
}

FeedChannelRow channel_row(const State& state, const ExternalFeedSource& feed, const std::string& host,
                           const std::filesystem::path& cache_dir) {
  FeedChannelRow row;
  row.id = feed.id;
  row.title = feed.title.empty() ? host : feed.title;
  row.url = feed.url;
  row.subtitle = host;
  row.is_rss = feed.kind == ExternalFeedKind::Rss;
  row.enabled = feed.enabled;
  auto cached = state.channels.find(fmt::format("ext:{}:self", feed.id));
  if (cached == state.channels.end()) return row;
  const ChannelFeed& channel = cached->second.feed;
  const std::vector<ThumbTag>& tags = channel.tags;
  row.tags = {tag_chip(tags.size() > 0 ? &tags[0] : nullptr), tag_chip(tags.size() > 1 ? &tags[1] : nullptr)};
  if (has_text(channel.title)) row.title = *channel.title;
  if (has_text(channel.description)) {
    row.subtitle = joined(host, *channel.description);
  } else if (has_text(channel.designer_title)) {
    row.subtitle = joined(host, *channel.designer_title);
  }
  row.favicon = cached_image_text(state, cache_dir, channel.favicon);
  row.detail = joined(base::trim_ascii_whitespace(channel.aspect_ratio), base::trim_ascii_whitespace(channel.resolution));
  row.item_count = static_cast<uint32_t>(channel.items.size());
  return row;
}

BundleChannelEntry bundle_entry(const State& state, const ThumbSource& source, const ThumbDesigner& designer,
                                const ThumbChannel& channel, const base::FxHashMap<std::string, std::string>& groups,
                                const base::FxHashSet<std::string>& selected, const std::filesystem::path& cache_dir) {
  std::string group_title;
  if (source.group) {
    if (auto found = groups.find(*source.group); found != groups.end()) group_title = found->second;
  }
  std::string label = has_text(channel.title) ? *channel.title
                      : !source.title.empty()                  ? source.title
                                                               : channel.name;
  return BundleChannelEntry{
      .channel = channel.uuid,
      .designer = designer.name,
      .designer_title = designer.title.empty() ? designer.name : designer.title,
      .group_title = group_title,
      .label = label,
      .news_per_day = news_per_day_label(source.avg_daily_news),
      .aspect = channel.aspect_ratios.empty() ? std::string() : channel.aspect_ratios.front(),
      .favicon = cached_image_text(state, cache_dir, channel.favicon ? channel.favicon : source.favicon),
      .tag = tag_chip(channel.tags.empty() ? nullptr : &channel.tags.front()),
      .selected = selected.contains(channel.uuid),
  };
}

FeedBundleCard bundle_card(const State& state, const ExternalFeedSource& feed, const std::string& host,
                           const std::filesystem::path& cache_dir) {
  FeedBundleCard card;
  card.id = feed.id;
  card.title = feed.title.empty() ? host : feed.title;
  card.url = feed.url;
  card.host = host;
  card.selected_count = static_cast<uint32_t>(feed.selected_channels.size());
  card.channel_count = static_cast<uint32_t>(feed.known_channels.size());
  card.enabled = feed.enabled;
  auto cached = state.external_thumbs.find(feed.id);
  if (cached == state.external_thumbs.end()) return card;
  const CachedExternalThumb& stored = cached->second;
  base::FxHashMap<std::string, std::string> groups;
  for (const ThumbGroup& group : stored.feed.groups()) groups.emplace(group.name, group.title);
  const base::FxHashSet<std::string> selected(feed.selected_channels.begin(), feed.selected_channels.end());
  base::FxHashSet<std::string> designers_seen;
  for (const ThumbSource& source : stored.feed.sources()) {
    for (const ThumbDesigner& designer : source.designers) {
      if (designers_seen.insert(designer.name).second) {
        card.designers.push_back({designer.name, designer.title.empty() ? designer.name : designer.title});
      }
      for (const ThumbChannel& channel : designer.channels) {
        card.channels.push_back(bundle_entry(state, source, designer, channel, groups, selected, cache_dir));
      }
    }
  }
  if (!stored.title.empty()) card.title = stored.title;
  card.description = stored.description.value_or("");
  card.favicon = cached_image_text(state, cache_dir, stored.favicon);
  card.selected_count = static_cast<uint32_t>(
      std::count_if(card.channels.begin(), card.channels.end(), [](const auto& entry) { return entry.selected; }));
  card.channel_count = static_cast<uint32_t>(card.channels.size());
  return card;
}

}  // namespace

std::string feed_host(std::string_view url) {
  base::Result<rss::ParsedAddress> parsed = rss::parse_address(url);
  if (!parsed.ok() || parsed->host.empty()) return std::string(url);
  return parsed->host;
}

FeedViews build_feed_views(const State& state, const Config& config, const std::filesystem::path& cache_dir) {
  FeedViews views;
  for (const ExternalFeedSource& feed : config.external_feeds) {
    const std::string host = feed_host(feed.url);
    if (feed.kind == ExternalFeedKind::Bundle) {
      views.bundles.push_back(bundle_card(state, feed, host, cache_dir));
    } else {
      views.channels.push_back(channel_row(state, feed, host, cache_dir));
    }
  }
  return views;
}

}  // namespace kivora::app
