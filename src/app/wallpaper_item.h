#pragma once

// The wallpapers that the rotation, the chosen-wallpaper command, the view data and the widget
// work on: every item of the selected channels whose image is downloaded.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/core/config/config.h"
#include "src/core/feed/channel_feed.h"
#include "src/core/store/state.h"

namespace kivora::app {

struct WallpaperItem {
  FeedItem item;
  std::filesystem::path image_path;
  std::optional<std::filesystem::path> thumbnail_path;
  std::string channel_key;
  std::string source_label;  // empty when the source is unknown
  std::optional<std::string> designer_label;
  std::optional<std::filesystem::path> source_icon_path;
  // The channel was selected as an imported feed (and is no bundle subscription).
  bool external = false;

  const std::string& id() const { return item.id; }
};

// What names a wallpaper to the settings and the widget's strip: the id of an item of an
// imported feed; otherwise its article address when it has one, else its id.
const std::string& item_key(const WallpaperItem& item);

// The items of the selected channels (source_selection.h) whose image is downloaded, each id
// once (the first channel in key order wins). A bundle channel that is only subscribed and is
// no custom channel gives only its items of aspect ratio "16:9" or none. Dated items come
// first, newest first; then the undated ones; equal times and the undated among themselves in
// byte order of their ids. The caller holds the state's lock.
std::vector<WallpaperItem> build_wallpaper_items(const State& state, const Config& config,
                                                 const std::filesystem::path& cache_dir);

}  // namespace kivora::app
