#pragma once

// What a feed the user adds by address turns out to be: a bundle in the service's own format,
// a JSON Feed channel, or an RSS, RDF or Atom feed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "src/core/feed/channel_feed.h"
#include "src/core/feed/thumb_feed.h"

namespace kivora::sync {

// A bundle of many channels.
struct FeedBundle {
  // Its "title", or one made from its address.
  std::string title;
  std::optional<std::string> description;
  // Its "favicon" (or "icon"), resolved.
  std::optional<std::string> favicon;
  // Its sources with their designers and channels (read_bundle.h), its groups and language.
  ThumbFeedWireIn feed;
};

enum class ChannelKind {
  // Read by the RSS, RDF and Atom reader.
  rss,
  json_channel,
};

// A single channel.
struct FeedChannel {
  // Keyed by its uuid: "ext:{import id}:self". Only the items that have an image.
  ChannelFeed channel;
  ChannelKind kind = ChannelKind::json_channel;
  // The items with an image the feed listed: more than the channel holds when the bound on
  // items per feed (kItemsPerFeed) cut it.
  size_t items_with_image = 0;

  // The channel's title when it has one that is not empty.
  std::optional<std::string> title() const;
  // The number of items the reader kept.
  size_t kept_items() const { return channel.items.size(); }
};

using DetectedFeed = std::variant<FeedBundle, FeedChannel>;

// The key of an imported single channel.
std::string self_channel_key(std::string_view import_id);

// Tells the formats apart by the body's first byte, after a UTF-8 byte-order mark and white
// space: "<" is XML (rss::read_xml_feed); anything else must be a JSON object, a bundle when its
// "_kivora" has a non-empty "sources" or "channels" array, else a JSON Feed channel
// (json_channel.h). Errors: "empty feed response", "invalid JSON or XML feed: {}" with the
// parser's message, "JSON feed root must be an object", the readers' own; with `strict`, the
// no-images error of the channel readers. Relative addresses are resolved against
// `feed_address`. A channel keeps its newest kItemsPerFeed items with an image.
base::Result<DetectedFeed> detect_feed_format(std::string_view body, std::string_view feed_address,
                                              std::string_view import_id, bool strict);

}  // namespace kivora::sync
