#pragma once

#include <cstddef>

#include "base/result.h"
#include "src/feed/channel_feed.h"
#include "src/json/value.h"

namespace kivora::sync {

// A JSON Feed channel from outside, read by the channel document's rules, keeping the items
// that have an image, with titles cut to 120 characters and texts to 1200. With `strict`, a
// channel whose items all lack an image fails with rss::no_images_error().
base::Result<ChannelFeed> read_json_channel(json::JsonValue&& document, bool strict);

inline constexpr size_t kJsonTitleChars = 120;
inline constexpr size_t kJsonTextChars = 1200;

}  // namespace kivora::sync
