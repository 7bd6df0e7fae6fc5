#pragma once

// The widget's pure geometry: the dots strip's scroll, the preview card's place, the strip's
// scroll bar and the wheel. Pixels are logical.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kivora::ui::widget {

inline constexpr float kDotSlot = 16;
// The 440-pixel window less the bottom bar's padding of 20 on each side.
inline constexpr float kStripWidth = 400;
inline constexpr float kBarPadding = 20;
inline constexpr float kPreviewWidth = 236;
inline constexpr float kPreviewLeftMost = 14;
inline constexpr float kPreviewRightMost = 190;

// How far the strip of `items` dots can scroll.
float max_dots_scroll(size_t items);

// The strip's scroll after a render: when the current index changed (and is not negative)
// while the pointer is off the strip, its dot brought into view; always within 0 and the
// maximum. `last_current` takes the current index.
float follow_current_dot(float scroll, int32_t current, int32_t& last_current, bool strip_hovered, size_t items);

// The preview card's left edge for dot `index` at the strip's drawn scroll, kept within the
// window.
float preview_left(size_t index, float drawn_scroll);

// The strip's scroll bar: the thumb's width and left edge; none while the strip cannot scroll.
struct ScrollThumb {
  float width = 0;
  float left = 0;
};
std::optional<ScrollThumb> dots_scroll_thumb(size_t items, float drawn_scroll);

// A wheel turn over the strip: vertical turns scroll it too. Lines count 32 pixels.
struct WheelTurn {
  float x = 0;
  float y = 0;
  bool in_lines = false;
};
float scroll_after_wheel(float scroll, const WheelTurn& turn, float max_scroll);

}  // namespace kivora::ui::widget
