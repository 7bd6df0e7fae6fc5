#pragma once

// What the widget shows of the current wallpaper record: its texts, one dot per recent
// wallpaper, and which empty state stands in when there is no current item.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/support/shared_string.h"
#include "src/app/current_wallpaper_view.h"

namespace kivora::ui::widget {

// One recent wallpaper: a dot, and its preview card while the dot is hovered.
struct WidgetItem {
  brix::SharedString id;
  brix::SharedString title;
  brix::SharedString label;
  brix::SharedString meta_primary;
  brix::SharedString meta_secondary;
  brix::SharedString image_path;  // shown 480 pixels wide
  brix::SharedString icon_path;   // loaded at 64 pixels
  // 0 a plain item; 2 no item, for which no preview is built; any other kind is emphasised.
  uint8_t kind = 0;
};

struct WidgetContent {
  bool has_current = false;
  bool has_link = false;
  bool fetching = false;
  bool needs_designer = false;
  int32_t current_index = -1;  // into recent_items; negative for none
  brix::SharedString title;
  brix::SharedString label;
  brix::SharedString byline;
  brix::SharedString summary;
  brix::SharedString meta_primary;
  brix::SharedString meta_secondary;
  brix::SharedString icon_path;
  std::vector<WidgetItem> recent_items;
  uint8_t language = 0;
};

WidgetContent widget_content(const app::CurrentWallpaperView& view);

// The headline: the title of the current item, else the text of the empty state (a missing
// designer first, then a running refresh, then no wallpapers at all), translated.
brix::SharedString headline_text(const WidgetContent& content);
// The meta line: "primary · secondary", the primary alone when the secondary is empty, and
// the product's name without a current item.
std::string meta_text(const WidgetContent& content);
std::string meta_text(const brix::SharedString& primary, const brix::SharedString& secondary);
// A click on the headline opens the article, or the settings where a designer is missing.
bool headline_opens_article(const WidgetContent& content);
bool headline_opens_settings(const WidgetContent& content);

}  // namespace kivora::ui::widget
