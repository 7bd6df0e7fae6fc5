/*
 * Turns rectangles, saved fractions and the pointer into places and zones, with no state and no
 * call to the window system. Logical sizes pass through screen_pixels before they meet screen
 * coordinates. widget_place and widget_position_of are inverses up to rounding and limits, so a
 * saved place survives a restart or a new work area.
 */
#include "src/ui/widget/desktop_placement.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace kivora::ui::widget {
namespace {

// NaN fails the comparison and becomes 0, where std::clamp would pass it on.
float unit_fraction(float f) { return f > 0 ? std::min(f, 1.0f) : 0.0f; }

}  // namespace

HoverZones hover_zones(const HoverFacts& f) {
  const ScreenRect& w = f.window;
  const int32_t bar = screen_pixels(f.bottom_bar_height, f.scale_factor);
  const int32_t card = screen_pixels(f.widget_height, f.scale_factor);
  HoverZones z;
  z.bar = {w.left, std::max(w.bottom - bar, w.top), w.right, w.bottom};
  z.card = {w.left, std::max(w.bottom - card, w.top), w.right, w.bottom};
  const bool inside = w.left <= f.cursor.x && f.cursor.x < w.right;
  z.over_bar = inside && w.bottom - bar <= f.cursor.y && f.cursor.y < w.bottom;
  z.over_card = inside && z.card.top <= f.cursor.y && f.cursor.y < w.bottom;
  return z;
}

int32_t screen_pixels(float logical, float scale_factor) {
  return base::saturating_cast<int32_t>(std::round(logical * scale_factor));
}

ScreenPoint widget_place(const ScreenRect& work_area, int32_t width, int32_t height,
                         const std::optional<std::array<float, 2>>& saved, float scale_factor) {
  if (saved) {
    // A window larger than the work area has no free space, so it lands on the left or top edge
    // whatever the fraction: width 2400 in 1920 gives 0.
    const float free_x = static_cast<float>(std::max(work_area.width() - width, 0));
    const float free_y = static_cast<float>(std::max(work_area.height() - height, 0));
    return {work_area.left + base::saturating_cast<int32_t>(free_x * unit_fraction((*saved)[0])),
            work_area.top + base::saturating_cast<int32_t>(free_y * unit_fraction((*saved)[1]))};
  }
  const int32_t margin = screen_pixels(kWidgetMargin, scale_factor);
  return {work_area.right - margin - width, work_area.bottom - margin - height};
}

std::array<float, 2> widget_position_of(const ScreenRect& work_area, const ScreenRect& window) {
  // At least 1, so that a window filling the work area doesn't divide by zero: 5 pixels right of
  // the edge gives 5 / 1, limited to 1.
  const int32_t free_x = std::max(work_area.width() - window.width(), 1);
  const int32_t free_y = std::max(work_area.height() - window.height(), 1);
  return {std::clamp(static_cast<float>(window.left - work_area.left) / static_cast<float>(free_x), 0.0f, 1.0f),
          std::clamp(static_cast<float>(window.top - work_area.top) / static_cast<float>(free_y), 0.0f, 1.0f)};
}

WidgetRegionNotice region_notice(bool hovered, uint64_t window, const HoverFacts& facts) {
  const HoverZones z = hover_zones(facts);
  WidgetRegionNotice notice{hovered, window, z.bar, std::nullopt};
  if (hovered) notice.card = z.card;
  return notice;
}

}  // namespace kivora::ui::widget
