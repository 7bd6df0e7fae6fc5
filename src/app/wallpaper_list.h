#pragma once

// The wallpaper lists of the shared context as they stand now.

#include <optional>
#include <vector>

#include "src/app/wallpaper_item.h"

namespace kivora::app {

struct AppShared;

// Every wallpaper of the selected sources (build_wallpaper_items).
std::vector<WallpaperItem> all_wallpaper_items(AppShared& shared);

// The wallpapers published within the last `news_hours`, or all when none is that recent.
std::vector<WallpaperItem> rotation_pool(AppShared& shared);

// The wallpaper of the pool that is on the desktop; none without one.
std::optional<WallpaperItem> current_item_in_pool(AppShared& shared);

}  // namespace kivora::app
