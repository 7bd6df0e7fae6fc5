/*
 * Turns dot counts, indices and wheel turns into pixel positions along the strip.
 * `max_dots_scroll` gives the limit for following the current dot and for the scroll bar; the last
 * index seen is kept by the caller.
 */
#include "src/ui/widget/widget_motion.h"

#include <algorithm>
#include <cmath>

namespace kivora::ui::widget {

float max_dots_scroll(size_t items) { return std::max(0.0f, kDotSlot * static_cast<float>(items) - kStripWidth); }

float follow_current_dot(float scroll, int32_t current, int32_t& last_current, bool strip_hovered, size_t items) {
  const float most = max_dots_scroll(items);
  if (current != last_current) {
    // Taken even while the pointer is on the strip, so a change made then is not followed later.
    last_current = current;
    if (current >= 0 && !strip_hovered) {
      const float x = kDotSlot * static_cast<float>(current);
      // The least movement that shows the whole dot: from scroll 0, dot 25 spans 400 to 416,
      // giving 16.
      if (x < scroll)
        scroll = x;
      else if (x + kDotSlot > scroll + kStripWidth)
        scroll = std::max(0.0f, x + kDotSlot - kStripWidth);
      scroll = std::min(scroll, most);
    }
  }
  return std::clamp(scroll, 0.0f, most);
}

float preview_left(size_t index, float drawn_scroll) {
  const float centre = (static_cast<float>(index) + 0.5f) * kDotSlot + kBarPadding - drawn_scroll;
  return std::min(std::max(centre - kPreviewWidth / 2, kPreviewLeftMost), kPreviewRightMost);
}

std::optional<ScrollThumb> dots_scroll_thumb(size_t items, float drawn_scroll) {
  const float most = max_dots_scroll(items);
  if (most <= 0) return std::nullopt;
  const float content = std::max(kDotSlot * static_cast<float>(items), 1.0f);
  // 1000 dots would give 160000 / 16000 = 10 pixels, so the width is raised to 24.
  const float width = std::max(24.0f, kStripWidth * kStripWidth / content);
  return ScrollThumb{width, drawn_scroll / most * std::max(0.0f, kStripWidth - width)};
}

float scroll_after_wheel(float scroll, const WheelTurn& turn, float max_scroll) {
  float delta = 0;
  if (turn.in_lines)
    delta = (std::abs(turn.y) > 0.01f ? turn.y : turn.x) * 32;
  else
    delta = std::abs(turn.y) > 0.1f ? turn.y : turn.x;
  return std::min(max_scroll, std::max(0.0f, scroll - delta));
}

}  // namespace kivora::ui::widget
