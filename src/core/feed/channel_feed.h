#pragma once

// The records the program keeps for a channel: the channel document (channel_wire.h) with
// the extension's fields beside the standard ones.
//
// Read through the document objects: an item whose "_kivora" says "has_news_content": false
// keeps an empty content_text. Written back as a compact JSON Feed 1.1 document without any
// null, where the texts JSON Feed requires are filled in:
//   - the channel's "title" is the first non-empty of title, name, uuid and "kivora";
//   - an item's "content_text" is the first non-empty of content_text, image_content,
//     image_title, title, id and "kivora", and an item without news text of its own carries
//     "has_news_content": false, so that the filled-in text reads back empty;
//   - empty texts without meaning are left out ("description", "favicon", "language",
//     "aspect_ratio", "resolution", "external_url", "image").
// So a written channel reads back the same, except a missing or empty title (read back as
// the filled-in one) and a present but empty description or favicon (read back absent).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/feed/channel_wire.h"
#include "src/core/feed/thumb_channel.h"
#include "lib/json/date_time.h"
#include "lib/json/declare.h"

namespace kivora {

struct FeedItem {
  std::string id;
  std::string title;
  // Empty when the item carries no news text.
  std::string content_text;
  std::string external_url;
  std::optional<json::UtcTime> date_published;
  // Image addresses; empty for none.
  std::string image;
  std::string thumb_url;
  std::string image_title;
  std::string image_content;
  std::string aspect_ratio;
  std::string designer;
  std::vector<FeedHotspot> hotspots;

  // What the document's "has_news_content" said, as far as it is kept.
  bool has_news_content() const { return !content_text.empty(); }
  std::optional<std::string_view> image_opt() const {
    return image.empty() ? std::nullopt : std::optional<std::string_view>(image);
  }

  friend bool operator==(const FeedItem&, const FeedItem&) = default;
};

// The extension's fields (uuid, name, is_custom, pending_first_sync, quota_low, aspect_ratio,
// resolution, designer_title, source_name, tags) stand beside the standard ones, as the
// document's "_kivora" gives them.
struct ChannelFeed : ChannelExtensionWire {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> favicon;
  std::string language;
  std::vector<FeedItem> items;

  friend bool operator==(const ChannelFeed&, const ChannelFeed&) = default;
};

FeedItem feed_item_from_wire(FeedItemWireIn&& item);
ChannelFeed channel_feed_from_wire(ChannelFeedWireIn&& channel);

}  // namespace kivora

namespace json {

// Read as FeedItemWireIn, written as the item of a written channel.
template <>
struct Codec<kivora::FeedItem> {
  static base::Result<void> read(TextSource& source, kivora::FeedItem& out);
  static base::Result<void> read(ValueSource& source, kivora::FeedItem& out);
  static void write(Writer& writer, const kivora::FeedItem& value);
};

// Read as ChannelFeedWireIn, written as the channel document.
template <>
struct Codec<kivora::ChannelFeed> {
  static base::Result<void> read(TextSource& source, kivora::ChannelFeed& out);
  static base::Result<void> read(ValueSource& source, kivora::ChannelFeed& out);
  static void write(Writer& writer, const kivora::ChannelFeed& value);
};

}  // namespace json
