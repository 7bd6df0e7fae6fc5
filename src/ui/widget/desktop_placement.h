#pragma once

// The desktop host's decisions about the widget window, apart from the window system: where
// the window goes in the work area, the place saved after a drag, whether the pointer counts
// as over the widget and where the widget takes the mouse, and what the hotspot cards are told.
// Rectangles are in screen pixels.

#include <array>
#include <cstdint>
#include <optional>

namespace kivora::ui::widget {

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The default place keeps this many logical pixels from the work area's bottom-right corner.
inline constexpr float kWidgetMargin = 24;

// The window's top-left corner: at the saved fractions of the work area's free space (each
// limited to 0..1), or, without a saved place, in the bottom-right corner, the margin away.
ScreenPoint widget_place(const ScreenRect& work_area, int32_t width, int32_t height,
                         const std::optional<std::array<float, 2>>& saved, float scale_factor);

// The place to save for the window where it lies now: its offset as a fraction of the free
// space (counted as at least 1), each limited to 0..1.
std::array<float, 2> widget_position_of(const ScreenRect& work_area, const ScreenRect& window);

// Logical pixels as whole screen pixels, halves away from zero.
int32_t screen_pixels(float logical, float scale_factor);

struct HoverFacts {
  ScreenRect window;
  ScreenPoint cursor;
  float bottom_bar_height = 92;  // logical
  float widget_height = 320;     // logical: the bar and the story panel together
  float scale_factor = 1;
  bool was_hovered = false;  // the store's hover before this tick
  bool dragging = false;
  bool has_current = false;
};

struct HoverDecision {
  bool hovered = false;
  // The window takes the mouse; elsewhere clicks pass through it.
  bool interactive = false;
  friend bool operator==(const HoverDecision&, const HoverDecision&) = default;
};

// The bar and the drawn card at the window's bottom, and whether the cursor is over each.
struct HoverZones {
  ScreenRect bar;
  ScreenRect card;
  bool over_bar = false;
  bool over_card = false;
};
HoverZones hover_zones(const HoverFacts& facts);

// Hovered while the pointer is over the bar (once hovered, anywhere over the drawn card), a
// click there would reach the widget (`reaches(cursor)`, asked only then and not while
// dragging), and there is a current item. The window takes the mouse over the card while
// hovered, else over the bar.
template <class Reaches>
HoverDecision decide_hover(const HoverFacts& facts, Reaches&& reaches) {
  const HoverZones zones = hover_zones(facts);
  const bool zone = facts.was_hovered ? zones.over_card : zones.over_bar;
  const bool hovered = zone && facts.has_current && (facts.dragging || reaches(facts.cursor));
  return {hovered, hovered ? zones.over_card : zones.over_bar};
}

// What the hotspot cards learn of the widget.
struct WidgetRegionNotice {
  bool hovered = false;
  std::optional<uint64_t> window;
  std::optional<ScreenRect> bar;
  std::optional<ScreenRect> card;  // only while hovered
  friend bool operator==(const WidgetRegionNotice&, const WidgetRegionNotice&) = default;
};

WidgetRegionNotice region_notice(bool hovered, uint64_t window, const HoverFacts& facts);

}  // namespace kivora::ui::widget
