#include "src/app/wallpaper_list.h"

#include "src/app/app_shared.h"
#include "src/app/rotation.h"

namespace kivora::app {

std::vector<WallpaperItem> all_wallpaper_items(AppShared& shared) {
  const Config config = config_snapshot(shared);
  auto state = shared.state->lock();
  return build_wallpaper_items(*state, config, shared.files.cache_dir);
}

std::vector<WallpaperItem> rotation_pool(AppShared& shared) {
  std::vector<WallpaperItem> items = all_wallpaper_items(shared);
  return recent_or_all(items, config_snapshot(shared).news_hours, json::UtcTime::now());
}

std::optional<WallpaperItem> current_item_in_pool(AppShared& shared) {
  std::vector<WallpaperItem> pool = rotation_pool(shared);
  const std::optional<std::string> current = shared.state->lock()->current;
  if (!current) return std::nullopt;
  for (WallpaperItem& item : pool) {
    if (item.id() == *current) return std::move(item);
  }
  return std::nullopt;
}

}  // namespace kivora::app
