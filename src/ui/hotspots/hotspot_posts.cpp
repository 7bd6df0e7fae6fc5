/*
 * Every function here packs its arguments by value into a closure for the bridge, since the
 * closure runs after the call has returned; its UiThread argument goes unused because the overlay
 * functions find their own state.
 */
#include "src/ui/hotspots/hotspot_posts.h"

#include <optional>

#include "src/app/ui_bridge/bridge.h"
#include "src/ui/hotspots/overlay_state.h"

namespace kivora::ui_bridge {
namespace {

// Turns edges into origin plus extent: left 10 and right 50 become x 10, width 40. An absent
// rectangle stays absent.
std::optional<host::win::Rect> native_rect(const std::optional<ui::widget::ScreenRect>& r) {
  if (!r) return std::nullopt;
  return host::win::Rect{r->left, r->top, r->width(), r->height()};
}

}  // namespace

bool post_hotspot_region(ui::widget::WidgetRegionNotice notice) {
  return post([notice](UiThread&) {
    std::optional<host::win::WindowHandle> window;
    if (notice.window) window = host::win::WindowHandle{*notice.window};
    hotspots::set_widget_region(notice.hovered, window, native_rect(notice.bar), native_rect(notice.card));
  });
}

bool post_hotspot_accent(platform::Rgb dark_accent, platform::Rgb light_accent) {
  return post([dark_accent, light_accent](UiThread&) { hotspots::set_accent(dark_accent, light_accent); });
}

bool post_hotspot_dark_mode(bool dark) {
  return post([dark](UiThread&) { hotspots::set_dark_mode(dark); });
}

}  // namespace kivora::ui_bridge
