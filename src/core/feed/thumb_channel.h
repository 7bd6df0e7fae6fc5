#pragma once

// A designer's channels in the service's bundle, with their tags and preview pictures.
// Every key may be missing and takes the member's default. "favicon" and "thumb_url" are
// image addresses: those on the service's own hosts are kept as paths
// (sync::relative_asset_url). ThumbTag is also the element of a channel document's "tags".

#include <optional>
#include <string>
#include <vector>

#include "lib/json/declare.h"

namespace kivora {

struct ThumbTag {
  std::string name;
  std::string title;
  std::optional<std::string> description;
  std::string color;

  friend bool operator==(const ThumbTag&, const ThumbTag&) = default;
};

struct ThumbItem {
  // Empty for none; null reads as empty.
  std::string thumb_url;
  std::string title;

  friend bool operator==(const ThumbItem&, const ThumbItem&) = default;
};

struct ThumbChannel {
  std::string uuid;
  std::string name;
  // A present empty title or description stays present.
  std::optional<std::string> title;
  std::optional<std::string> description;
  // Never present and empty: an empty text reads as absent.
  std::optional<std::string> favicon;
  std::string feed_url;
  // Labels such as "16:9"; any text is accepted.
  std::vector<std::string> aspect_ratios;
  // The lowest membership tier that may use the channel; absent when none is needed.
  std::optional<std::string> min_tier;
  std::optional<std::string> min_tier_name;
  std::vector<ThumbTag> tags;
  std::vector<ThumbItem> items;

  friend bool operator==(const ThumbChannel&, const ThumbChannel&) = default;
};

const json::RecordDesc& json_record(std::type_identity<ThumbTag>);
const json::RecordDesc& json_record(std::type_identity<ThumbItem>);
const json::RecordDesc& json_record(std::type_identity<ThumbChannel>);

}  // namespace kivora
