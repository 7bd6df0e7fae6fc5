#pragma once

// What the feed sync keeps in state.json of what it last fetched and downloaded. The keys
// without a default ("url" and "feed" of CachedChannel, both of CachedFile, all three of
// RefreshResult) are required: a record without one fails the whole state.json.

#include <cstdint>
#include <optional>
#include <string>

#include "src/core/feed/channel_feed.h"
#include "src/core/feed/thumb_feed.h"
#include "lib/json/date_time.h"
#include "lib/json/declare.h"

namespace kivora {

// A fetched channel document and the address it came from.
struct CachedChannel {
  std::string url;
  ChannelFeed feed;

  friend bool operator==(const CachedChannel&, const CachedChannel&) = default;
};

// A fetched external bundle, its address and what is shown for it.
struct CachedExternalThumb {
  std::string url;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> favicon;
  ThumbFeedWireIn feed;

  friend bool operator==(const CachedExternalThumb&, const CachedExternalThumb&) = default;
};

// A downloaded image.
struct CachedFile {
  // The file's path inside the image cache folder, "YYYYMMDD/<name>" with the UTC day of
  // the download. It comes from a file that anyone may edit: turn it into a path only
  // through cached_file_path (cache_path.h).
  std::string file;
  json::UtcTime downloaded_at;

  friend bool operator==(const CachedFile&, const CachedFile&) = default;
};

// The outcome of the latest refresh.
struct RefreshResult {
  json::UtcTime at;
  // Feeds refreshed without failure, of all feeds tried; nothing holds ok <= total.
  uint64_t ok = 0;
  uint64_t total = 0;

  friend bool operator==(const RefreshResult&, const RefreshResult&) = default;
};

const json::RecordDesc& json_record(std::type_identity<CachedChannel>);
const json::RecordDesc& json_record(std::type_identity<CachedExternalThumb>);
const json::RecordDesc& json_record(std::type_identity<CachedFile>);
const json::RecordDesc& json_record(std::type_identity<RefreshResult>);

}  // namespace kivora
