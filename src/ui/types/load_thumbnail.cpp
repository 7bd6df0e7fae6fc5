#include "src/ui/types/load_thumbnail.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/borrow_cell.h"
#include "framework/asset_cache/asset_cache.h"
#include "framework/scheduler/future.h"
#include "src/ui/types/thumbnail_cache.h"
#include "src/ui/types/thumbnail_decode.h"

namespace kivora::ui::types {
namespace {

using ThumbnailLoad = brix::AssetCacheEntry<ThumbnailEntry>;

struct ThumbnailLoads {
  ThumbnailCache cache;
  // Reads still running; their entries join the cache when a view next asks.
  std::unordered_map<ThumbnailKey, ThumbnailLoad, ThumbnailKeyHash> running;
};

thread_local base::BorrowCell<ThumbnailLoads> t_thumbnails;

ThumbnailLoad start_read(const ThumbnailKey& key, brix::App& app) {
  auto read = [path = key.path, size = key.size](const brix::Waker&) {
    return brix::Poll<ThumbnailEntry>(read_thumbnail(path, size));
  };
  ThumbnailLoad load = brix::AssetCache::spawn_load(app, brix::poll_fn(std::move(read)));
  // The read's completion runs on unobserved: the thread's cache outlives the App, and the
  // completion must not be left to it.
  std::move(load.completion).detach();
  load.completion = brix::Task<void>::ready();
  return load;
}

}  // namespace

std::optional<brix::ImageSource> load_thumbnail(std::string_view path, uint32_t size, brix::Window& window,
                                                brix::App& app) {
  if (path.empty()) return std::nullopt;
  ThumbnailKey key{std::string(path), std::max(size, kSmallestThumbnail)};
  auto thumbnails = t_thumbnails.borrow_mut();
  if (const ThumbnailEntry* hit = thumbnails->cache.find(key)) return image_source_of(*hit);
  auto running = thumbnails->running.find(key);
  if (running == thumbnails->running.end()) running = thumbnails->running.emplace(key, start_read(key, app)).first;
  std::optional<ThumbnailEntry> read = brix::AssetCache::use_load(running->second, window);
  if (!read) return std::nullopt;
  thumbnails->running.erase(running);
  std::optional<brix::ImageSource> source = image_source_of(*read);
  thumbnails->cache.insert(std::move(key), std::move(*read));
  return source;
}

void clear_thumbnails() {
  auto thumbnails = t_thumbnails.borrow_mut();
  // A read still running finds its entry gone when it ends, and keeps nothing.
  thumbnails->running.clear();
  thumbnails->cache = ThumbnailCache();
}

}  // namespace kivora::ui::types
