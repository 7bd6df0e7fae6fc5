#pragma once

// Setting a wallpaper: the rotation step that picks the next one by the strategy, and the
// application of one item through the blocking pool.

#include <memory>

#include "src/app/wallpaper_item.h"
#include "src/runtime/async.h"

namespace kivora::app {

struct AppShared;

// Picks the next wallpaper of the rotation pool by the configured strategy and applies it;
// nothing for an empty pool.
rt::Async<void> next_wallpaper_item(std::shared_ptr<AppShared> shared, bool force);

// Sets the item as the wallpaper of every monitor after its backdrop, and publishes the
// current-wallpaper data with the backdrop. Without force an item that is already current is
// left alone. Only the timed rotation forces, and only it counts the item as shown. A file that
// cannot be opened or decoded is forgotten and deleted from the cache, so that a refresh
// downloads it again.
rt::Async<void> apply_wallpaper_item(WallpaperItem item, std::shared_ptr<AppShared> shared, bool force);

// For the wallpaper that is already on the desktop at start: its backdrop alone, then the
// current-wallpaper data.
rt::Async<void> prepare_current_backdrop(WallpaperItem item, std::shared_ptr<AppShared> shared);

}  // namespace kivora::app
