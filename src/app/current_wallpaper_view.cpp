#include "src/app/current_wallpaper_view.h"

#include <glib.h>
#include <time.h>

#include <atomic>

#include <fmt/format.h>

namespace kivora::app {

std::string format_local_short_date(const std::optional<json::UtcTime>& at) {
  if (!at) return "";
  const time_t seconds = static_cast<time_t>(at->unix_secs);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  return fmt::format("{:02}-{:02} {:02}:{:02}", local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

Text path_display_text(const std::optional<std::filesystem::path>& path) {
  if (!path) return Text();
  const std::string& bytes = path->native();
  std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())),
                                                  g_free);
  return Text(std::string_view(valid.get()));
}

bool link_is_web(std::string_view external_url) { return external_url.size() > 3 && external_url.starts_with("http"); }

std::vector<StripEntry> collect_strip_entries(const std::vector<WallpaperItem>& items,
                                              const std::optional<std::string>& current_key,
                                              base::FxHashSet<std::string>& seen) {
  std::vector<StripEntry> strip;
  for (const WallpaperItem& item : items) {
    const std::string& key = item_key(item);
    if (!seen.insert(key).second) continue;
    strip.push_back(StripEntry{
        .key = key,
        .title = item.item.title,
        .image_title = item.item.image_title,
        .published_local = format_local_short_date(item.item.date_published),
        .source_label = item.source_label,
        .thumbnail_path = path_display_text(item.thumbnail_path),
        .source_icon_path = path_display_text(item.source_icon_path),
        .is_current = current_key && *current_key == key,
    });
  }
  return strip;
}

BackdropImage backdrop_image(const host::shell::PixelBuffer& rgba) {
  static std::atomic<uint64_t> next_id{1};
  auto bgra = std::make_shared<std::vector<uint8_t>>(rgba.bytes);
  for (std::size_t at = 0; at + 4 <= bgra->size(); at += 4) std::swap((*bgra)[at], (*bgra)[at + 2]);
  bgra->resize(bgra->size() / 4 * 4);
  return BackdropImage{
      .id = next_id.fetch_add(1, std::memory_order_relaxed),
      .width = rgba.width,
      .height = rgba.height,
      .bgra = std::move(bgra),
  };
}

}  // namespace kivora::app
