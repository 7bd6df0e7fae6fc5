#include "src/app/sync_refresh/cache_sweep.h"

#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/log.h"
#include "src/app/sync_refresh/log_target.h"

namespace kivora::sync {

namespace {

// Views into the state's documents, good while the state is left as it is.
using AddressSet = std::unordered_set<std::string_view, base::FxHash<std::string>>;

void add(AddressSet& set, const std::string& address) {
  if (!address.empty()) set.insert(address);
}

void add(AddressSet& set, const std::optional<std::string>& address) {
  if (address) add(set, *address);
}

void add_bundle(AddressSet& set, const ThumbFeedWireIn& bundle) {
  for (const ThumbSource& source : bundle.sources()) {
    add(set, source.favicon);
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        add(set, channel.favicon);
        for (const ThumbItem& item : channel.items) add(set, item.thumb_url);
      }
    }
  }
}

// Every image address the state's documents name: the items' images and thumbnails and the
// icons of the stored channels, and the icons and previews of the service's bundle and of the
// imported bundles.
AddressSet referenced_images(const State& state) {
  AddressSet set;
  set.reserve(state.files.size());
  for (const auto& [key, channel] : state.channels) {
    add(set, channel.feed.favicon);
    for (const FeedItem& item : channel.feed.items) {
      add(set, item.image);
      add(set, item.thumb_url);
    }
  }
  if (state.thumb) add_bundle(set, *state.thumb);
  for (const auto& [id, external] : state.external_thumbs) {
    add(set, external.favicon);
    add_bundle(set, external.feed);
  }
  return set;
}

}  // namespace

size_t forget_unused_files(State& state) {
  const AddressSet referenced = referenced_images(state);
  return std::erase_if(state.files, [&](const auto& entry) { return !referenced.contains(entry.first); });
}

base::FxHashSet<std::string> files_in_use(const State& state) {
  base::FxHashSet<std::string> names;
  names.reserve(state.files.size());
  for (const auto& [url, file] : state.files) names.insert(file.file);
  return names;
}

size_t sweep_cache_and_save(StateSnapshot snapshot, const base::FxHashSet<std::string>& in_use,
                            const CacheFolder& cache, std::filesystem::file_time_type keep_since) {
  namespace fs = std::filesystem;
  const uint64_t generation = snapshot.generation;
  cache.save_lock->save(std::move(snapshot));
  // A failed save leaves the older state.json, which may still name the files this state
  // forgot: they stay until a later sweep whose state reached the disk.
  if (cache.save_lock->last_written() < generation) return 0;

  std::error_code error;
  fs::recursive_directory_iterator walk(cache.dir, fs::directory_options::skip_permission_denied, error);
  if (error) return 0;
  // The walk yields the folder's path followed by "/" and the name relative to it; the types
  // come with the listing, so only files in no one's use are asked for their time.
  const size_t prefix = (cache.dir / "").native().size();
  std::vector<fs::path> unused;
  for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (error) break;
    const bool link = walk->is_symlink(error);
    if (error || (!link && walk->is_directory(error))) continue;
    const std::string& path = walk->path().native();
    if (path.size() <= prefix || in_use.contains(path.substr(prefix))) continue;
    if (!link) {
      const fs::file_time_type written = walk->last_write_time(error);
      if (error || written >= keep_since) continue;
    }
    unused.push_back(walk->path());
  }
  size_t deleted = 0;
  for (const fs::path& path : unused) {
    if (fs::remove(path, error)) ++deleted;
  }
  if (deleted > 0) LOG_INFO(kLogTarget, "cache: deleted {} unused files", deleted);
  return deleted;
}

}  // namespace kivora::sync
