#pragma once

// The bundle's source groups as the designer pages use them: the group key of a source and
// the filter that picks the channels of one group for a subscription action. The records
// are the bundle's: a source has an optional `group` naming one of the bundle's groups, a
// channel has a `uuid` and an optional `min_tier`.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fx_hash.h"

namespace kivora::app {

// The `name`s of the bundle's groups.
using KnownGroups = base::FxHashSet<std::string>;

// The key of the sources that name no group the bundle lists.
inline constexpr std::string_view kUngrouped = "__ungrouped__";

// One channel of a designer together with the source that carries it.
template <class Source, class Channel>
struct SourceChannelPair {
  const Source* source;
  const Channel* channel;
};

// The source's `group` when it is one of the known groups, else "__ungrouped__".
template <class Source>
std::string_view group_key(const KnownGroups& known_groups, const Source& source) {
  if (source.group && known_groups.contains(*source.group)) return *source.group;
  return kUngrouped;
}

template <class Pair>
bool in_group(const KnownGroups& known_groups, std::string_view target, const Pair& pair) {
  return group_key(known_groups, *pair.source) == target;
}

template <class Pair>
bool is_ungrouped(const KnownGroups& known_groups, const Pair& pair) {
  return group_key(known_groups, *pair.source) == kUngrouped;
}

// Which channels of a designer a group action may touch.
struct GroupChannelFilter {
  const KnownGroups* known_groups;
  bool grouped;                         // the designer shows its sources under group headers
  std::string target_group;             // the group asked for; "" when the designer is not grouped
  bool any_tier;                        // accept channels whatever tier they need
  std::vector<std::string> held_tiers;  // the tier slugs the account holds
};

// Of the target group (by its key when the designer is grouped, "" otherwise), and usable:
// any tier allowed, no tier needed, or the needed tier held (exact match).
template <class Pair>
bool group_channel_filter(const GroupChannelFilter& filter, const Pair& pair) {
  std::string_view key = filter.grouped ? group_key(*filter.known_groups, *pair.source) : std::string_view();
  if (key != filter.target_group) return false;
  const auto& min_tier = pair.channel->min_tier;
  if (filter.any_tier || !min_tier) return true;
  return std::find(filter.held_tiers.begin(), filter.held_tiers.end(), *min_tier) != filter.held_tiers.end();
}

// The `uuid`s of the pairs' channels that pass the filter, in pair order.
template <class Pair>
std::vector<std::string> group_channel_ids(const GroupChannelFilter& filter, const std::vector<Pair>& pairs) {
  std::vector<std::string> ids;
  for (const Pair& pair : pairs) {
    if (group_channel_filter(filter, pair)) ids.push_back(pair.channel->uuid);
  }
  return ids;
}

}  // namespace kivora::app
