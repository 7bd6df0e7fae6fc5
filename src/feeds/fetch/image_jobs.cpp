#include "src/feeds/fetch/image_jobs.h"

#include <limits>
#include <system_error>

#include "src/core/feed/cache_path.h"
#include "src/core/paths/paths.h"

namespace kivora::net {

bool image_in_cache(const State& state, std::string_view url, const std::filesystem::path& cache_dir) {
  auto entry = state.files.find(std::string(url));
  if (entry == state.files.end()) return false;
  auto path = cached_file_path(cache_dir, entry->second.file);
  if (!path) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(*path, error);
}

std::optional<ImageJob> channel_icon_job(const ChannelFeed& feed, const State& state,
                                         const std::filesystem::path& cache_dir) {
  if (!feed.favicon || feed.favicon->empty()) return std::nullopt;
  if (image_in_cache(state, *feed.favicon, cache_dir)) return std::nullopt;
  return ImageJob{*feed.favicon, FetchPriority{1, std::numeric_limits<int64_t>::min(), 0}, ImageTag::IconOrThumbnail,
                  0};
}

std::optional<ImageJob> channel_icon_job(const ChannelFeed& feed, const State& state) {
  return channel_icon_job(feed, state, paths::cache_dir());
}

}  // namespace kivora::net
