#pragma once

#include <cstddef>

#include "base/result.h"
#include "src/core/feed/channel_feed.h"
#include "src/core/feed/newest_items.h"
#include "lib/json/value.h"

namespace kivora::sync {

// A JSON Feed channel from outside, read by the channel document's rules, keeping the items
// that have an image (the newest `max_items` of them, NewestItems), with titles cut to 120
// characters and texts to 1200. With `strict`, a channel whose items all lack an image fails
// with rss::no_images_error(). `items_with_image`, when given, receives how many items had an
// image, kept or not.
base::Result<ChannelFeed> read_json_channel(json::JsonValue&& document, bool strict,
                                            size_t max_items = kItemsPerFeed,
                                            size_t* items_with_image = nullptr);

inline constexpr size_t kJsonTitleChars = 120;
inline constexpr size_t kJsonTextChars = 1200;

}  // namespace kivora::sync
