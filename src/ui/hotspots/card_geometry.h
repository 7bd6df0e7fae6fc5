#pragma once

#include <vector>

#include "host/win/types.h"

// Where a card's window goes around its point: the breathing dot on the point, the card's box
// beside it, all within the point's monitor.
namespace kivora::hotspots {

// Sizes at scale 1, in logical pixels.
inline constexpr int32_t kCardWidth = 260;
inline constexpr int32_t kPulseRadius = 14;
// From the point to the box's near edge.
inline constexpr int32_t kCardGap = 22;
// The box starts this far above the point, so the title sits level with the dot.
inline constexpr int32_t kCardLift = 20;
inline constexpr int32_t kCardRadius = 10;
// The dot with its rim, whatever its breath.
inline constexpr float kDotRadius = 7.5f;

struct CardGeometry {
  host::win::Rect window{};  // screen pixels
  host::win::Rect box{};     // the card, within the window: the only part that takes clicks
  host::win::Point point{};  // the dot's centre, within the window
};

// The box goes right of the point, or left of it where the monitor ends first; it is kept
// inside the monitor from top to bottom. The window holds the box and the dot, cut to the
// monitor: a point on the monitor's edge shows half a dot.
// The box's width and height are device pixels.
CardGeometry place_card(host::win::Point point, const host::win::Rect& monitor, int32_t box_width, int32_t box_height,
                        float scale);

// What a card draws at most without its ring, row by row (window coordinates): the rounded
// box and the dot. A desktop that blends no alpha shows the window cut to it, so that what the
// card leaves undrawn shows the wallpaper rather than black.
std::vector<host::win::Rect> drawn_rows(const CardGeometry& geometry, float scale);

}  // namespace kivora::hotspots
