#pragma once

// What the Designers page shows: the bundle's designers that offer 16:9 channels as cards with
// their latest previews, and per designer the sources behind their channels, as rows under
// group headers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fx_hash.h"
#include "src/app/view_text.h"
#include "src/core/config/bundle_channels.h"
#include "src/core/config/config.h"
#include "src/core/store/state.h"

namespace kivora::app {

// A tag as shown; three empty texts for no tag.
struct TagChip {
  Text label;        // the tag's title, else its name
  Text description;
  Text tone;         // the tag's colour, else "neutral"

  friend bool operator==(const TagChip&, const TagChip&) = default;
};

struct DesignerCard {
  std::array<TagChip, 2> tags;  // the first two tags common to all its channels
  Text tier_label;              // of its first channel that names a tier
  Text name;
  Text title;
  uint32_t preview_start = 0;  // its tiles in designer_previews
  uint32_t preview_count = 0;
  uint32_t channel_count = 0;
  uint32_t subscribed_count = 0;
  bool locked = false;      // every channel needs a tier the user lacks
  bool has_groups = false;  // a channel's source belongs to one of the bundle's groups
  bool is_current = false;
};

struct PreviewTile {
  Text image;  // the cached thumbnail
  Text title;
};

// One 16:9 channel of a designer with the source that carries it.
struct SourceRow {
  std::array<TagChip, 4> tags;
  Text designer;
  Text group_key;  // empty when the designer shows no groups
  Text source_title;
  Text source_description;
  Text news_per_day;
  Text favicon;
  Text tier_label;
  Text channel;  // the uuid that subscribing uses
  uint32_t index_in_group = 0;
  uint32_t more_tags = 0;  // tags beyond the first four
  bool locked = false;
  bool subscribed = false;
};

struct SourceGroupHeader {
  Text designer;
  Text group_key;  // a group's name, or "__ungrouped__"
  Text title;
  Text description;
  uint32_t channel_count = 0;
  uint32_t subscribed_count = 0;
  bool toggled = false;  // the group key is among the page's toggles
};

struct DesignerViews {
  std::vector<DesignerCard> designers;
  std::vector<PreviewTile> previews;
  std::vector<SourceRow> sources;
  std::vector<SourceGroupHeader> groups;
};

TagChip tag_chip(const ThumbTag* tag);

// The tags with a name that every channel of the designer carries (by name), each once, in the
// order of its first channel.
std::vector<const ThumbTag*> common_designer_tags(const DesignerChannels& designer);

// Up to `limit` items of the channels with a thumbnail, latest first: by the last "/" segment
// of the thumbnail address, greatest first; then by position in the channel's items; then by
// pair order.
std::vector<const ThumbItem*> latest_previews(const std::vector<BundlePair>& pairs, std::size_t limit);

// The lists above from the state's bundle (none without one). `tiers` are the signed-in
// member's tier slugs, `toggles` the page's toggled group keys. The caller holds the state's
// lock.
DesignerViews build_designer_views(const State& state, const Config& config, const std::vector<std::string>& tiers,
                                   const base::FxHashSet<std::string>& toggles,
                                   const std::filesystem::path& cache_dir);

}  // namespace kivora::app
