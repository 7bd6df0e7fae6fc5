#pragma once

// Which wallpaper comes next: the pool of items recent enough to be shown, and the three
// strategies that pick one of it. Pure functions of the item list (wallpaper_item.h, already
// in its order: newest first), the settings and the state's current id and shown counts.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/app/wallpaper_item.h"
#include "src/core/config/config.h"
#include "lib/json/date_time.h"

namespace kivora::app {

// The items published at or after `now` less `news_hours` hours, in their order; an undated
// item only when it comes from an imported feed.
std::vector<WallpaperItem> published_since(const std::vector<WallpaperItem>& items, uint32_t news_hours,
                                           json::UtcTime now);

// published_since, or every item when none is that recent.
std::vector<WallpaperItem> recent_or_all(const std::vector<WallpaperItem>& items, uint32_t news_hours,
                                         json::UtcTime now);

// The items whose id is not the current one, in pool order.
std::vector<const WallpaperItem*> candidates_without_current(const std::vector<WallpaperItem>& pool,
                                                             const std::optional<std::string>& current);

// The candidate shown least often (an id without a count counts 0); ties go to the earliest.
const WallpaperItem* least_shown_item(const std::vector<const WallpaperItem*>& candidates,
                                      const std::unordered_map<std::string, uint32_t>& shown);

// The next wallpaper of the pool by the strategy; null for an empty pool. Without candidates
// (every item is the current one) the first item of the pool. "sequential" takes the first item
// after the current one with another id, wrapping around, or the first item when the current
// one is not in the pool; "random" any candidate, uniformly.
const WallpaperItem* pick_by_strategy(const std::vector<WallpaperItem>& pool, const std::optional<std::string>& current,
                                      const std::unordered_map<std::string, uint32_t>& shown, Strategy strategy);

}  // namespace kivora::app
