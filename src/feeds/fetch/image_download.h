#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "src/core/feed/cache_records.h"
#include "src/feeds/fetch/image_tag.h"
#include "src/runtime/async.h"
#include "src/service/net/limiter.h"
#include "src/service/net/net_clients.h"

namespace kivora::net {

inline constexpr std::chrono::milliseconds kImageDeadline = std::chrono::minutes(2);

// What one image download reports to the refresh.
struct ImageDownload {
  // The address as the feed item holds it.
  std::string url;
  // Where the image now is, relative to the cache folder, and when it was put there.
  base::Result<CachedFile> file;
  // The whole operation: waits for permits, every attempt and wait between them, the write.
  uint64_t elapsed_ms = 0;
  // The refresh's own, unchanged.
  ImageTag tag = ImageTag::IconOrThumbnail;
};

// Downloads one image into the image cache (kivora::paths::cache_dir), under the name that
// kivora::app::image_file_name gives `url`, fetching `absolute_url` with the download client
// and up to 4 attempts, all of them within `deadline` of the first one's turn (a server that
// drips its answer would otherwise hold a download slot for many minutes). A body that is neither an image by its
// leading bytes nor SVG text is refused with the Permanent "not an image ({} bytes)". The body goes to a temporary file
// beside the target as it arrives, so that memory does not grow with the image, and replaces
// the target in one move once it is whole; a download that fails or is dropped leaves
// neither. The download client's body limit (64 MiB) bounds the file.
rt::Async<ImageDownload> download_image(NetClients net, std::string url, std::string absolute_url,
                                        FetchPriority priority, ImageTag tag,
                                        std::chrono::milliseconds deadline = kImageDeadline);

// The same into another cache folder.
rt::Async<ImageDownload> download_image_into(std::filesystem::path cache_dir, NetClients net, std::string url,
                                             std::string absolute_url, FetchPriority priority, ImageTag tag,
                                             std::chrono::milliseconds deadline = kImageDeadline);

}  // namespace kivora::net
