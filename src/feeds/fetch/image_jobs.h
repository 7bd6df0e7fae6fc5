#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/feed/channel_feed.h"
#include "src/core/store/state.h"
#include "src/feeds/fetch/image_tag.h"
#include "src/service/net/limiter.h"

namespace kivora::net {

// An image the refresh wants in the cache: the address as the feed holds it, the limiter
// priority of its download, the refresh's tag, and the refresh's mark of what listed it.
struct ImageJob {
  std::string url;
  FetchPriority priority;
  ImageTag tag = ImageTag::IconOrThumbnail;
  uint64_t source = 0;

  friend bool operator==(const ImageJob&, const ImageJob&) = default;
};

// True when State.files lists the address, compared byte for byte, and its file is a regular
// file in the cache folder (links followed). A stored name that leads out of the folder, a
// missing file, a folder and a failure to read the attributes all count as not cached.
bool image_in_cache(const State& state, std::string_view url, const std::filesystem::path& cache_dir);

// The download a channel's icon needs: none when its stored feed has no favicon, or when the
// favicon is in the cache (kivora::paths::cache_dir); otherwise a job with tier 1 and the
// smallest order, so that it comes after every feed fetch and before every item image, and the
// tag IconOrThumbnail. The caller holds the state's lock.
std::optional<ImageJob> channel_icon_job(const ChannelFeed& feed, const State& state);
std::optional<ImageJob> channel_icon_job(const ChannelFeed& feed, const State& state,
                                         const std::filesystem::path& cache_dir);

}  // namespace kivora::net
