#include "src/app/designer_view.h"

#include <algorithm>
#include <string_view>

#include "src/app/cached_image.h"
#include "src/app/news_per_day.h"
#include "src/core/source_groups/source_groups.h"

namespace kivora::app {
namespace {

constexpr std::size_t kPreviewLimit = 5;

// Whether the channel carries a named tag of this name.
bool has_tag_named(const ThumbChannel& channel, const std::string& name) {
  return std::any_of(channel.tags.begin(), channel.tags.end(), [&](const ThumbTag& tag) { return tag.name == name; });
}

std::string_view last_segment(std::string_view address) {
  std::size_t slash = address.rfind('/');
  return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

Text tier_label_of(const ThumbChannel& channel) {
  if (channel.min_tier_name) return *channel.min_tier_name;
  if (channel.min_tier) return *channel.min_tier;
  return Text();
}

template <std::size_t N>
std::array<TagChip, N> first_chips(const std::vector<const ThumbTag*>& tags) {
  std::array<TagChip, N> chips;
  for (std::size_t i = 0; i < N; ++i) chips[i] = tag_chip(i < tags.size() ? tags[i] : nullptr);
  return chips;
}

// What the rows and headers of one designer are built from.
struct DesignerContext {
  const ThumbFeedWireIn& bundle;
  const KnownGroups& known_groups;
  const Config& config;
  const std::vector<std::string>& tiers;
  const State& state;
  const std::filesystem::path& cache_dir;

  bool subscribed(const ThumbChannel& channel) const {
    return channel_available(channel, tiers) &&
           std::find(config.subscriptions.begin(), config.subscriptions.end(), channel.uuid) !=
               config.subscriptions.end();
  }

  uint32_t count_subscribed(const std::vector<BundlePair>& pairs) const {
    return static_cast<uint32_t>(
        std::count_if(pairs.begin(), pairs.end(), [&](const BundlePair& pair) { return subscribed(*pair.channel); }));
  }
};

void append_group_headers(const DesignerContext& context, const DesignerChannels& designer,
                          const base::FxHashSet<std::string>& toggles, std::vector<SourceGroupHeader>& headers) {
  auto append = [&](std::string_view key, const std::string& title, const std::string& description) {
    std::vector<BundlePair> members;
    for (const BundlePair& pair : designer.pairs) {
      if (in_group(context.known_groups, key, pair)) members.push_back(pair);
    }
    if (members.empty()) return;
    headers.push_back(SourceGroupHeader{
        .designer = designer.name,
        .group_key = Text(key),
        .title = title,
        .description = description,
        .channel_count = static_cast<uint32_t>(members.size()),
        .subscribed_count = context.count_subscribed(members),
        .toggled = toggles.contains(std::string(key)),
    });
  };
  for (const ThumbGroup& group : context.bundle.groups()) {
    append(group.name, group.title, group.description.value_or(""));
  }
  append(kUngrouped, "", "");
}

void build_source_rows(const DesignerContext& context, const DesignerChannels& designer, bool has_groups,
                       std::vector<SourceRow>& rows) {
  base::FxHashMap<std::string, uint32_t> rows_in_group;
  for (const BundlePair& pair : designer.pairs) {
    const ThumbSource& source = *pair.source;
    const ThumbChannel& channel = *pair.channel;
    std::string key = has_groups ? std::string(group_key(context.known_groups, source)) : std::string();
    std::vector<const ThumbTag*> tags;
    for (const ThumbTag& tag : channel.tags) tags.push_back(&tag);
    rows.push_back(SourceRow{
        .tags = first_chips<4>(tags),
        .designer = designer.name,
        .group_key = key,
        .source_title = source.title,
        .source_description = source.description.value_or(""),
        .news_per_day = news_per_day_label(source.avg_daily_news),
        .favicon = cached_image_text(context.state, context.cache_dir, source.favicon),
        .tier_label = tier_label_of(channel),
        .channel = channel.uuid,
        .index_in_group = rows_in_group[key]++,
        .more_tags = static_cast<uint32_t>(tags.size() > 4 ? tags.size() - 4 : 0),
        .locked = !channel_available(channel, context.tiers),
        .subscribed = context.subscribed(channel),
    });
  }
}

}  // namespace

TagChip tag_chip(const ThumbTag* tag) {
  if (tag == nullptr) return TagChip();
  return TagChip{
      .label = tag->title.empty() ? tag->name : tag->title,
      .description = tag->description.value_or(""),
      .tone = tag->color.empty() ? Text::from_static("neutral") : Text(tag->color),
  };
}

std::vector<const ThumbTag*> common_designer_tags(const DesignerChannels& designer) {
  std::vector<const ThumbTag*> common;
  if (designer.pairs.empty()) return common;
  const ThumbChannel& first = *designer.pairs.front().channel;
  for (const ThumbTag& tag : first.tags) {
    if (tag.name.empty()) continue;
    bool seen = std::any_of(common.begin(), common.end(), [&](const ThumbTag* kept) { return kept->name == tag.name; });
    if (seen) continue;
    bool everywhere = std::all_of(designer.pairs.begin() + 1, designer.pairs.end(),
                                  [&](const BundlePair& pair) { return has_tag_named(*pair.channel, tag.name); });
    if (everywhere) common.push_back(&tag);
  }
  return common;
}

std::vector<const ThumbItem*> latest_previews(const std::vector<BundlePair>& pairs, std::size_t limit) {
  struct Candidate {
    const ThumbItem* item;
    std::string_view segment;
    std::size_t position;
    std::size_t pair;
  };
  std::vector<Candidate> candidates;
  for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
    const std::vector<ThumbItem>& items = pairs[pair].channel->items;
    for (std::size_t position = 0; position < items.size(); ++position) {
      if (items[position].thumb_url.empty()) continue;
      candidates.push_back({&items[position], last_segment(items[position].thumb_url), position, pair});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.segment != b.segment) return a.segment > b.segment;
    if (a.position != b.position) return a.position < b.position;
    return a.pair < b.pair;
  });
  std::vector<const ThumbItem*> latest;
  for (std::size_t i = 0; i < candidates.size() && i < limit; ++i) latest.push_back(candidates[i].item);
  return latest;
}

DesignerViews build_designer_views(const State& state, const Config& config, const std::vector<std::string>& tiers,
                                   const base::FxHashSet<std::string>& toggles,
                                   const std::filesystem::path& cache_dir) {
  DesignerViews views;
  if (!state.thumb) return views;
  const ThumbFeedWireIn& bundle = *state.thumb;
  KnownGroups known_groups;
  for (const ThumbGroup& group : bundle.groups()) known_groups.insert(group.name);
  const DesignerContext context{bundle, known_groups, config, tiers, state, cache_dir};

  for (const DesignerChannels& designer : designers_with_16x9_channels(bundle)) {
    const uint32_t preview_start = static_cast<uint32_t>(views.previews.size());
    for (const ThumbItem* item : latest_previews(designer.pairs, kPreviewLimit)) {
      std::optional<std::filesystem::path> image = cached_image(state, cache_dir, item->thumb_url);
      if (image) views.previews.push_back(PreviewTile{.image = image->string(), .title = item->title});
    }
    const bool has_groups = std::any_of(designer.pairs.begin(), designer.pairs.end(), [&](const BundlePair& pair) {
      return pair.source->group && known_groups.contains(*pair.source->group);
    });
    if (has_groups) append_group_headers(context, designer, toggles, views.groups);

    Text tier_label;
    for (const BundlePair& pair : designer.pairs) {
      if (pair.channel->min_tier_name || pair.channel->min_tier) {
        tier_label = tier_label_of(*pair.channel);
        break;
      }
    }
    views.designers.push_back(DesignerCard{
        .tags = first_chips<2>(common_designer_tags(designer)),
        .tier_label = tier_label,
        .name = designer.name,
        .title = designer.title.empty() ? designer.name : designer.title,
        .preview_start = preview_start,
        .preview_count = static_cast<uint32_t>(views.previews.size()) - preview_start,
        .channel_count = static_cast<uint32_t>(designer.pairs.size()),
        .subscribed_count = context.count_subscribed(designer.pairs),
        .locked = std::none_of(designer.pairs.begin(), designer.pairs.end(),
                               [&](const BundlePair& pair) { return channel_available(*pair.channel, tiers); }),
        .has_groups = has_groups,
        .is_current = config.designer && *config.designer == designer.name,
    });
    build_source_rows(context, designer, has_groups, views.sources);
  }
  return views;
}

}  // namespace kivora::app
