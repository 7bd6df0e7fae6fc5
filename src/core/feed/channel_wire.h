#pragma once

// A channel document as read: a JSON Feed 1.1 document whose top level and items may carry
// the service's extension object under "_kivora". The program keeps a channel in the flat
// records of channel_feed.h; these objects only carry what a document says on the way there.
// Every key may be missing and takes the member's default; other keys are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/feed/thumb_channel.h"
#include "lib/json/date_time.h"
#include "lib/json/declare.h"

namespace kivora {

// A point of a wallpaper that carries a card, in thousandths of the image's width and
// height from its top left corner (not clamped).
struct FeedHotspot {
  int32_t x = 0;
  int32_t y = 0;
  std::string title;
  std::string description;

  friend bool operator==(const FeedHotspot&, const FeedHotspot&) = default;
};

// A channel's "_kivora".
struct ChannelExtensionWire {
  std::string uuid;
  std::string name;
  bool is_custom = false;
  bool pending_first_sync = false;
  bool quota_low = false;
  std::string aspect_ratio;
  std::string resolution;
  std::optional<std::string> designer_title;
  std::optional<std::string> source_name;
  std::vector<ThumbTag> tags;

  friend bool operator==(const ChannelExtensionWire&, const ChannelExtensionWire&) = default;
};

// An item's "_kivora".
struct FeedItemExtensionIn {
  // Empty for none; null reads as empty.
  std::string thumb_url;
  std::string image_title;
  std::string image_content;
  std::string aspect_ratio;
  std::string designer;
  std::vector<FeedHotspot> hotspots;
  // false: the item carries no news text.
  std::optional<bool> has_news_content;

  friend bool operator==(const FeedItemExtensionIn&, const FeedItemExtensionIn&) = default;
};

// An element of "items".
struct FeedItemWireIn {
  std::string id;
  std::string title;
  std::string content_text;
  // Kept as given, whatever host it names.
  std::string external_url;
  std::optional<json::UtcTime> date_published;
  // Empty for none; null reads as empty.
  std::string image;
  // "_kivora"
  FeedItemExtensionIn extension;

  friend bool operator==(const FeedItemWireIn&, const FeedItemWireIn&) = default;
};

// The top level.
struct ChannelFeedWireIn {
  std::optional<std::string> title;
  std::optional<std::string> description;
  // Never present and empty: an empty text reads as absent.
  std::optional<std::string> favicon;
  std::string language;
  // "_kivora"
  ChannelExtensionWire extension;
  std::vector<FeedItemWireIn> items;

  friend bool operator==(const ChannelFeedWireIn&, const ChannelFeedWireIn&) = default;
};

const json::RecordDesc& json_record(std::type_identity<FeedHotspot>);
const json::RecordDesc& json_record(std::type_identity<ChannelExtensionWire>);
const json::RecordDesc& json_record(std::type_identity<FeedItemExtensionIn>);
const json::RecordDesc& json_record(std::type_identity<FeedItemWireIn>);
const json::RecordDesc& json_record(std::type_identity<ChannelFeedWireIn>);

}  // namespace kivora
