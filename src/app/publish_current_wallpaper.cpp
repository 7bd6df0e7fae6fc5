#include "src/app/publish_current_wallpaper.h"

#include "src/app/app_shared.h"
#include "src/app/current_wallpaper_view.h"
#include "src/app/rotation.h"
#include "src/app/ui_bridge/ui_posts.h"
#include "src/app/wallpaper_list.h"
#include "src/desktop/platform/accent.h"

namespace kivora::app {

void publish_current_wallpaper(AppShared& shared, bool with_backdrop) {
  const std::vector<WallpaperItem> items = all_wallpaper_items(shared);
  const std::optional<std::string> current_id = shared.state->lock()->current;
  const WallpaperItem* current = nullptr;
  if (current_id) {
    for (const WallpaperItem& item : items) {
      if (item.id() == *current_id) {
        current = &item;
        break;
      }
    }
  }
  const bool refreshing = shared.refresh.lock()->task.has_value();
  bool has_source = false;
  Config settings;
  {
    auto state = shared.state->lock();
    settings = config_snapshot(shared);
    has_source = settings.has_active_sources(state->custom_subscriptions);
  }
  std::optional<host::shell::PixelBuffer> backdrop;
  if (with_backdrop) backdrop = shared.backdrop.copy();
  std::optional<std::pair<uint32_t, uint32_t>> source_size;
  {
    auto status = shared.wallpaper_status.lock();
    if (status->ok) source_size = std::pair{status->source_width, status->source_height};
  }
  const platform::AccentPalette accent = platform::accent_palette();

  HotspotOverlayData hotspots;
  if (current) {
    hotspots.hotspots = current->item.hotspots;
    hotspots.current_id = current->id();
  }
  hotspots.source_size = source_size;
  hotspots.dark_accent = accent.dark_theme_accent;
  hotspots.light_accent = accent.light_theme_accent;
  hotspots.hotspot_seconds = settings.hotspot_seconds;
  hotspots.show_hotspots = settings.show_hotspots;
  hotspots.hotspot_mode = settings.hotspot_mode;
  hotspots.dark = platform::apps_use_dark_theme();
  hotspots.language = settings.language;
  if (backdrop) {
    hotspots.backdrop_pixels = backdrop->bytes;
    hotspots.backdrop_width = backdrop->width;
    hotspots.backdrop_height = backdrop->height;
  }
  ui_bridge::post_hotspots(std::move(hotspots));

  std::optional<std::string> current_key;
  if (current) current_key = item_key(*current);
  base::FxHashSet<std::string> seen;
  CurrentWallpaperView view;
  view.backdrop_replace = with_backdrop;
  view.strip = collect_strip_entries(recent_or_all(items, settings.news_hours, json::UtcTime::now()), current_key, seen);
  view.accent = accent;
  view.refreshing = refreshing;
  view.no_source = !has_source;
  view.has_current = current != nullptr;
  view.language = settings.language;
  for (std::size_t i = 0; i < view.strip.size(); ++i) {
    if (view.strip[i].is_current) {
      view.current_strip_index = static_cast<int32_t>(i);
      break;
    }
  }
  if (backdrop) {
    view.backdrop_image = backdrop_image(*backdrop);
    view.backdrop_present = true;
    view.backdrop_width = backdrop->width;
    view.backdrop_height = backdrop->height;
  }
  if (current) {
    const FeedItem& item = current->item;
    view.id = item.id;
    view.title = item.title;
    view.image_title = item.image_title;
    view.content_text = item.content_text;
    view.image_content = item.image_content;
    view.source_label = current->source_label;
    view.source_icon_path = path_display_text(current->source_icon_path);
    view.published_local = format_local_short_date(item.date_published);
    view.link_is_web = link_is_web(item.external_url);
  }
  ui_bridge::post_current_wallpaper(std::move(view));
}

}  // namespace kivora::app
