#pragma once

#include <vector>

#include "framework_windows/fast/partial/plan_rect.h"

// The rectangles a partial present redraws: snapped to whole pixels, cut to the window, and
// merged into a few that do not touch, since each costs one draw of the whole scene.
namespace brix_windows {

// Beyond this many rectangles they are first gathered into horizontal bands.
inline constexpr size_t dirty_rects_band_threshold = 64;
inline constexpr int dirty_rect_bands = 16;
// Beyond this many after merging, their bounding box is drawn instead.
inline constexpr size_t max_dirty_rects = 8;

// Snaps each rectangle outward to whole pixels and cuts it to the viewport, in place and in
// order; empty ones are dropped.
void snap_and_clip_rects(std::vector<PlanRect>& rects, const PlanRect& viewport);
std::vector<PlanRect> merge_dirty_rects(std::vector<PlanRect> rects, const PlanRect& viewport);
// The summed area of the non-empty rectangles, added in order in single precision.
float rect_area_sum(const std::vector<PlanRect>& rects);

}  // namespace brix_windows
