#pragma once

// What the desktop widget and the hotspot cards get of the wallpaper that is up: the widget
// its texts, a strip of the other recent wallpapers and the blurred backdrop; the hotspot
// overlay the points of the image that carry news cards.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "host/shell/wallpaper_image.h"
#include "src/app/view_text.h"
#include "src/app/wallpaper_item.h"
#include "src/core/config/config.h"
#include "src/core/feed/channel_wire.h"
#include "lib/json/date_time.h"
#include "src/desktop/platform/accent.h"

namespace kivora::app {

// The backdrop as the renderer uploads it: BGRA bytes, and an id of its own, so that no
// texture of an earlier backdrop is ever taken for it.
struct BackdropImage {
  uint64_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::shared_ptr<const std::vector<uint8_t>> bgra;
};

// One wallpaper of the widget's strip.
struct StripEntry {
  Text key;  // item_key
  Text title;
  Text image_title;
  Text published_local;  // "%m-%d %H:%M", empty without a date
  Text source_label;
  Text thumbnail_path;
  Text source_icon_path;
  bool is_current = false;
};

struct CurrentWallpaperView {
  // The record carries a backdrop decision; without it the widget keeps the backdrop it has.
  bool backdrop_replace = false;
  std::optional<BackdropImage> backdrop_image;
  std::vector<StripEntry> strip;
  // Of the current wallpaper; empty without one.
  Text id;
  Text title;
  Text image_title;
  Text content_text;
  Text image_content;
  Text source_label;
  Text source_icon_path;
  Text published_local;
  bool backdrop_present = false;
  uint32_t backdrop_width = 0;
  uint32_t backdrop_height = 0;
  platform::AccentPalette accent;
  int32_t current_strip_index = -1;
  bool refreshing = false;
  bool no_source = false;
  bool has_current = false;
  bool link_is_web = false;
  Language language = Language::English;
};

struct HotspotOverlayData {
  std::vector<FeedHotspot> hotspots;
  std::optional<std::string> current_id;
  std::optional<std::vector<uint8_t>> backdrop_pixels;  // RGBA
  uint32_t backdrop_width = 0;
  uint32_t backdrop_height = 0;
  std::optional<std::pair<uint32_t, uint32_t>> source_size;  // of the decoded wallpaper
  std::optional<platform::Rgb> dark_accent;
  std::optional<platform::Rgb> light_accent;
  uint32_t hotspot_seconds = 10;
  bool show_hotspots = true;
  HotspotMode hotspot_mode = HotspotMode::Always;
  bool dark = false;
  Language language = Language::English;
};

// "%m-%d %H:%M" in the local time zone; empty without a date.
std::string format_local_short_date(const std::optional<json::UtcTime>& at);

// A path as text, any bytes that are not UTF-8 shown as U+FFFD; empty without a path.
Text path_display_text(const std::optional<std::filesystem::path>& path);

// An article address the widget offers to open: longer than three bytes, beginning "http".
bool link_is_web(std::string_view external_url);

// One entry per item key not yet in `seen`, in order; `is_current` where the key is the
// current one.
std::vector<StripEntry> collect_strip_entries(const std::vector<WallpaperItem>& items,
                                              const std::optional<std::string>& current_key,
                                              base::FxHashSet<std::string>& seen);

// The RGBA backdrop as a new image for the renderer.
BackdropImage backdrop_image(const host::shell::PixelBuffer& rgba);

}  // namespace kivora::app
