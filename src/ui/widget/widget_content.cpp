/*
 * Turns the app's view of the current wallpaper into a plain WidgetContent value, and works out
 * from that value the headline, the meta line and where a click on the headline leads.
 * widget_content alone reads the app's view; the other functions need just the struct or two
 * strings, so they can be called on content filled by hand. Without a current item, the texts
 * copied from the view are passed over and the empty state's flags decide.
 */
#include "src/ui/widget/widget_content.h"

#include <utility>

#include "src/core/i18n/translate.h"

namespace kivora::ui::widget {

WidgetContent widget_content(const app::CurrentWallpaperView& view) {
  WidgetContent content;
  content.has_current = view.has_current;
  content.has_link = view.link_is_web;
  content.fetching = view.refreshing;
  content.needs_designer = view.no_source;
  content.current_index = view.current_strip_index;
  content.title = view.title;
  content.label = view.source_label;
  content.byline = view.image_title;
  // The wallpaper's own text wins; the picture's description stands in when that text is empty.
  content.summary = view.content_text.empty() ? view.image_content : view.content_text;
  content.meta_primary = view.image_title.empty() ? view.source_label : view.image_title;
  content.meta_secondary = view.published_local;
  content.icon_path = view.source_icon_path;
  content.language = static_cast<uint8_t>(view.language);
  // Items keep the strip's order, one per entry, because current_index was copied unchanged and
  // must point at the same entry in recent_items.
  content.recent_items.reserve(view.strip.size());
  for (const app::StripEntry& entry : view.strip) {
    content.recent_items.push_back(WidgetItem{.id = entry.key,
                                              .title = entry.title,
                                              .label = entry.source_label,
                                              .meta_primary = entry.image_title,
                                              .meta_secondary = entry.published_local,
                                              .image_path = entry.thumbnail_path,
                                              .icon_path = entry.source_icon_path,
                                              .kind = 0});
  }
  return content;
}

brix::SharedString headline_text(const WidgetContent& content) {
  if (content.has_current) return content.title;
  std::string_view source = "No wallpapers yet";
  if (content.needs_designer)
    source = "Pick a designer in Settings";
  else if (content.fetching)
    source = "Fetching wallpapers…";
  // The English text is what gets looked up for the translation, whereas a current item's title is
  // returned above as it came.
  return brix::SharedString(i18n::tr(content.language, source));
}

std::string meta_text(const brix::SharedString& primary, const brix::SharedString& secondary) {
  if (secondary.empty()) return std::string(primary.view());
  return std::string(primary.view()) + " · " + std::string(secondary.view());
}

std::string meta_text(const WidgetContent& content) {
  if (!content.has_current) return "kivora";
  return meta_text(content.meta_primary, content.meta_secondary);
}

bool headline_opens_article(const WidgetContent& content) { return content.has_current && content.has_link; }
bool headline_opens_settings(const WidgetContent& content) { return !content.has_current && content.needs_designer; }

}  // namespace kivora::ui::widget
