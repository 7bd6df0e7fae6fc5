#include "src/sync/refresh/cache_sweep.h"

#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "src/sync/refresh/log_target.h"

namespace kivora::sync {

namespace {

void add(base::FxHashSet<std::string>& set, const std::string& address) {
  if (!address.empty()) set.insert(address);
}

void add(base::FxHashSet<std::string>& set, const std::optional<std::string>& address) {
  if (address) add(set, *address);
}

void add_bundle(base::FxHashSet<std::string>& set, const ThumbFeedWireIn& bundle) {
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

}  // namespace

base::FxHashSet<std::string> referenced_images(const State& state) {
  base::FxHashSet<std::string> set;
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

size_t forget_unused_files(State& state) {
  const base::FxHashSet<std::string> referenced = referenced_images(state);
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
  std::vector<fs::path> unused;
  for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (error) break;
    const fs::file_status status = walk->symlink_status(error);
    if (error || fs::is_directory(status)) continue;
    const std::string name = walk->path().lexically_relative(cache.dir).generic_string();
    if (in_use.contains(name)) continue;
    if (!fs::is_symlink(status)) {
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
