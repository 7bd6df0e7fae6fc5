#pragma once

#include <string>
#include <vector>

#include "src/core/config/config.h"
#include "src/core/feed/thumb_feed.h"

namespace kivora::app {

// Cuts the bundle subscriptions down to the 16:9 channels that the member's tier slugs allow
// (a channel without `min_tier` is open to all). Without a designer the subscriptions are
// emptied. When the designer keeps an allowed channel, subscriptions to disallowed channels go
// (names the bundle does not list stay), the selected sources are narrowed to those of its
// allowed channels, and subscriptions that this left empty become all its allowed channels.
// When the designer has none, the first designer that has one is followed instead, or none.
// Returns whether the configuration changed; the caller saves it.
bool apply_membership_tiers(Config& config, const ThumbFeedWireIn& bundle, const std::vector<std::string>& tiers);

}  // namespace kivora::app
