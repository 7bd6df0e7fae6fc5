#pragma once

// The feed documents the demo service serves, with absolute addresses on its own origin
// ("http://127.0.0.1:{port}").

#include <string>
#include <string_view>

#include "lib/json/date_time.h"
#include "src/core/service_records/custom_subscription.h"
#include "tools/demo_service/content.h"

namespace kivora::demo {

// The addresses of the generated pictures.
std::string image_url(std::string_view origin, std::string_view name);
std::string thumb_url(std::string_view origin, std::string_view name);
std::string favicon_url(std::string_view origin, std::string_view source_name);
// Where a channel's document is served: "/feeds/channels/{uuid}.json", or under "/m/" for
// members-only channels.
std::string channel_path(const DemoChannel& channel);

// The bundle (thumb.json) in a language, wrapped in a JSON Feed 1.1 envelope.
std::string bundle_json(std::string_view origin, std::string_view language, json::UtcTime now);

// A channel as JSON Feed 1.1 with the service's extension; its items are dated a few hours
// before `now`, newest first.
std::string channel_json(std::string_view origin, const DemoChannel& channel, json::UtcTime now);

// The channel of a custom subscription.
std::string custom_channel_json(std::string_view origin, const CustomSubscription& subscription,
                                json::UtcTime now);

// Feeds that a user can add by address: plain JSON Feed 1.1 and RSS 2.0 with image enclosures.
std::string photo_json_feed(std::string_view origin, json::UtcTime now);
std::string photo_rss(std::string_view origin, json::UtcTime now);

// The page an item's link opens.
std::string article_html(std::string_view id);

}  // namespace kivora::demo
