#include "src/app/wallpaper_apply.h"

#include <system_error>

#include "base/log.h"
#include "src/app/app_shared.h"
#include "src/app/log_target.h"
#include "src/app/publish_current_wallpaper.h"
#include "src/app/republish.h"
#include "src/app/rotation.h"
#include "src/app/wallpaper_list.h"
#include "src/core/feed/cache_path.h"
#include "src/feeds/fetch/failed_images.h"
#include "src/runtime/blocking.h"

namespace kivora::app {
namespace {

// Keeps the backdrop and the size of the image it was made from.
void keep_backdrop(AppShared& shared, Backdrop backdrop) {
  *shared.backdrop.lock() = std::move(backdrop.image);
  *shared.wallpaper_status.lock() = WallpaperStatus{true, backdrop.source_width, backdrop.source_height};
}

// Whether the failure lies with the image file itself rather than with the desktop.
bool file_is_unusable(const base::Error& error, const std::string& path) {
  return error.outermost() == "open " + path || error.outermost() == "decode " + path;
}

// Drops the cached-file entries that lead to the item's file, and the file, and remembers their
// addresses as failed for this item. The state is saved with its next change.
void forget_cached_image(AppShared& shared, const WallpaperItem& item) {
  const std::filesystem::path& path = item.image_path;
  {
    auto state = shared.state->lock();
    std::erase_if(state->files, [&](const auto& entry) {
      std::optional<std::filesystem::path> file = cached_file_path(shared.files.cache_dir, entry.second.file);
      if (!file || *file != path) return false;
      if (shared.services.failed_images) shared.services.failed_images->remember(entry.first, net::item_digest(item.item));
      return true;
    });
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void record_applied(AppShared& shared, const WallpaperItem& item, bool force) {
  const Config config = config_snapshot(shared);
  auto state = shared.state->lock();
  state->current = item.id();
  if (force) count_one(state->shown[item.id()]);
  if (config.send_telemetry) count_one(state->telemetry.rotations);
  save_state(shared, *state);
}

}  // namespace

rt::Async<void> next_wallpaper_item(std::shared_ptr<AppShared> shared, bool force) {
  std::vector<WallpaperItem> pool = rotation_pool(*shared);
  const Strategy strategy = config_snapshot(*shared).strategy;
  std::optional<WallpaperItem> chosen;
  {
    auto state = shared->state->lock();
    if (const WallpaperItem* picked = pick_by_strategy(pool, state->current, state->shown, strategy)) chosen = *picked;
  }
  if (!chosen) co_return;
  auto applying = apply_wallpaper_item(std::move(*chosen), std::move(shared), force);
  co_await std::move(applying);
}

rt::Async<void> apply_wallpaper_item(WallpaperItem item, std::shared_ptr<AppShared> shared, bool force) {
  if (!force && shared->state->lock()->current == item.id()) co_return;
  const std::string path = item.image_path.string();
  auto job = [jobs = shared->services.wallpaper, path] { return jobs->prepare_backdrop_and_set_wallpaper(path); };
  auto running = rt::spawn_blocking(std::move(job));
  auto applied = co_await std::move(running);
  if (!applied.ok()) {
    LOG_ERROR(kLogTarget, "set wallpaper: {}", applied.error().to_string());
    shared->wallpaper_status.lock()->ok = false;
  } else if (!applied->ok()) {
    const base::Error& error = applied->error();
    LOG_ERROR(kLogTarget, "set wallpaper {}: {}", path, error.to_string());
    shared->wallpaper_status.lock()->ok = false;
    if (file_is_unusable(error, path)) forget_cached_image(*shared, item);
  } else {
    LOG_INFO(kLogTarget, "wallpaper: {} ({})", item.item.image_title, item.id());
    keep_backdrop(*shared, std::move(*applied).take());
    record_applied(*shared, item, force);
  }
  publish_current_wallpaper(*shared, true);
}

rt::Async<void> prepare_current_backdrop(WallpaperItem item, std::shared_ptr<AppShared> shared) {
  auto job = [jobs = shared->services.wallpaper, path = item.image_path.string()] { return jobs->prepare_backdrop(path); };
  auto running = rt::spawn_blocking(std::move(job));
  auto prepared = co_await std::move(running);
  const bool ok = prepared.ok() && prepared->ok();
  if (ok) {
    keep_backdrop(*shared, std::move(*prepared).take());
  } else {
    shared->wallpaper_status.lock()->ok = false;
  }
  publish_current_wallpaper(*shared, ok);
}

}  // namespace kivora::app
