#include "src/core/store/retain_after_load.h"

#include <cstddef>

#include "base/log.h"
#include "src/core/feed/cache_path.h"
#include "src/core/paths/paths.h"
#include "src/core/store/log_target.h"

namespace kivora::store {
namespace {

bool is_empty_bundle(const ThumbFeedWireIn& bundle) { return bundle.language.empty() && bundle.sources().empty(); }

bool is_empty_channel(const CachedChannel& channel) { return channel.feed.uuid.empty() && channel.feed.items.empty(); }

// Anyone may edit state.json, so a stored file name is only trusted as a plain relative
// name inside the cache folder; any other entry counts as not downloaded.
void forget_files_outside_cache(State& state) {
  const std::filesystem::path cache_dir = paths::cache_dir();
  size_t forgotten = std::erase_if(state.files, [&](const auto& entry) {
    return !cached_file_path(cache_dir, entry.second.file).has_value();
  });
  if (forgotten > 0) {
    LOG_WARN(kLogTarget, "forgot {} cached files whose names lead outside the image cache", forgotten);
  }
}

}  // namespace

void retain_after_load(State& state) {
  const bool empty_bundle = state.thumb && is_empty_bundle(*state.thumb);
  const size_t removed_channels =
      std::erase_if(state.channels, [](const auto& entry) { return is_empty_channel(entry.second); });
  if (empty_bundle) state.thumb.reset();
  if (empty_bundle || removed_channels > 0) state.etags.clear();
  forget_files_outside_cache(state);
}

}  // namespace kivora::store
