#pragma once

// How an imported feed is recorded in the configuration. Importing an address that is already
// imported updates its entry instead of adding a second one.

#include <string>
#include <string_view>

#include "src/core/config/config.h"
#include "src/core/feed/thumb_feed.h"

namespace kivora::app {

// "ext_" and 16 lower-case hexadecimal digits of the SHA-256 digest of the address as the feed
// check writes it out (trimmed, without fragment, scheme and host in lower case), or of the
// trimmed text when it does not pass the check: variants of one address share the id.
std::string external_feed_id(std::string_view address);

// Whether a bundle channel is taken by default: not when every aspect ratio it lists is a
// portrait "W:H" (0 < W < H); an empty list, and anything that is no such ratio, suit.
bool channel_suits_desktop(const ThumbChannel& channel);

// Records an imported bundle. A new entry selects the channels that suit the desktop and need
// no tier (or all of them when none does). An entry imported before keeps the user's choice
// among the channels it knew and adds the new channels that qualify.
void upsert_imported_bundle(Config& config, const std::string& id, const std::string& address,
                            const std::string& title, const ThumbFeedWireIn& bundle, bool enable);

// Records an imported channel or RSS feed; importing it again empties its channel lists.
void upsert_imported_feed(Config& config, const std::string& id, const std::string& address, ExternalFeedKind kind,
                          const std::string& title, bool enable);

}  // namespace kivora::app
