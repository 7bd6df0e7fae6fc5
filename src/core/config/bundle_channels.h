#pragma once

// Questions asked of the service's bundle when choosing a designer and its channels. The
// results point into the bundle, which must outlive them.

#include <string>
#include <vector>

#include "src/core/feed/thumb_feed.h"
#include "src/core/source_groups/source_groups.h"

namespace kivora::app {

using BundlePair = SourceChannelPair<ThumbSource, ThumbChannel>;

// One designer of the bundle with the channels that offer "16:9".
struct DesignerChannels {
  // The name and title where the designer first occurs.
  std::string name;
  std::string title;
  // Every (source, channel) of that designer whose "aspect_ratios" holds exactly "16:9", in
  // bundle order.
  std::vector<BundlePair> pairs;
};

// One entry per designer name, in the order in which the names first occur walking the
// sources, their designers and their channels; a designer without a 16:9 channel has none.
std::vector<DesignerChannels> designers_with_16x9_channels(const ThumbFeedWireIn& bundle);

// The entry of `name`, or null.
const DesignerChannels* find_designer(const std::vector<DesignerChannels>& designers, const std::string& name);

// A channel is available to the user when it needs no tier, or one of `tiers` (exact text).
bool channel_available(const ThumbChannel& channel, const std::vector<std::string>& tiers);

// The first channel of the bundle with this uuid, under any source and designer; or null.
const ThumbChannel* find_channel(const ThumbFeedWireIn& bundle, const std::string& uuid);

}  // namespace kivora::app

namespace kivora::sync {

// The names of the sources, in bundle order and each once, that carry a channel with one of
// these uuids under any of their designers.
std::vector<std::string> sources_for_channels(const std::vector<std::string>& uuids,
                                              const std::vector<ThumbSource>& sources);

}  // namespace kivora::sync
