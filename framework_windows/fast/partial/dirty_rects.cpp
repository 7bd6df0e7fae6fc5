/*
 * Turns a list of changed rectangles into a short list to redraw. Each is first snapped and
 * clipped, a long list is gathered into horizontal bands, then touching rectangles are united
 * until none touch. If too many remain, one bounding box replaces them.
 */
#include "framework_windows/fast/partial/dirty_rects.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "base/numeric.h"

namespace brix_windows {
namespace {

// The comparisons are inclusive, so rectangles that only share an edge or a corner count as
// touching.
bool touch(const PlanRect& a, const PlanRect& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// A NaN viewport edge leaves the snapped value standing.
float at_least(float value, float bound) { return bound != bound ? value : std::max(value, bound); }
float at_most(float value, float bound) { return bound != bound ? value : std::min(value, bound); }

std::vector<PlanRect> band_unions(const std::vector<PlanRect>& rects, const PlanRect& viewport) {
  // A viewport 160 high gives bands of 160 / 16 = 10 pixels; the lower limit of one pixel keeps
  // the division below from using a tiny or zero height.
  const float band_height = std::max((viewport.max_y - viewport.min_y) * (1.0f / dirty_rect_bands), 1.0f);
  std::unordered_map<int64_t, PlanRect> bands;
  for (const PlanRect& r : rects) {
    // The top edge alone picks the band, so a tall rectangle can reach into later bands; the merge
    // loop joins such overlaps.
    const int64_t band = base::saturating_cast<int64_t>(std::floor(r.min_y / band_height));
    auto [it, inserted] = bands.try_emplace(band, r);
    if (!inserted) it->second = rect_union(it->second, r);
  }
  std::vector<PlanRect> out;
  out.reserve(bands.size());
  // The map's order is unspecified, so callers must not rely on the order of the result.
  for (const auto& [band, r] : bands) out.push_back(r);
  return out;
}

}  // namespace

void snap_and_clip_rects(std::vector<PlanRect>& rects, const PlanRect& viewport) {
  for (PlanRect& r : rects) {
    r = {at_least(std::floor(r.min_x), viewport.min_x), at_least(std::floor(r.min_y), viewport.min_y),
         at_most(std::ceil(r.max_x), viewport.max_x), at_most(std::ceil(r.max_y), viewport.max_y)};
  }
  // A rectangle wholly outside ends up with its minimum past its maximum and is dropped here.
  std::erase_if(rects, [](const PlanRect& r) { return r.empty(); });
}

std::vector<PlanRect> merge_dirty_rects(std::vector<PlanRect> rects, const PlanRect& viewport) {
  snap_and_clip_rects(rects, viewport);
  if (rects.empty()) return rects;
  if (rects.size() > dirty_rects_band_threshold) rects = band_unions(rects, viewport);
  // A union can grow into a rectangle already passed over, so passes repeat until one merges
  // nothing.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size(); ++i) {
      for (size_t j = i + 1; j < rects.size();) {
        if (!touch(rects[i], rects[j])) {
          ++j;
          continue;
        }
        rects[i] = rect_union(rects[i], rects[j]);
        // The last rectangle fills the gap, so j stays put to test it next.
        rects[j] = rects.back();
        rects.pop_back();
        merged = true;
      }
    }
  }
  if (rects.size() <= max_dirty_rects) return rects;
  PlanRect box = rects.front();
  for (const PlanRect& r : rects) box = rect_union(box, r);
  return {box};
}

float rect_area_sum(const std::vector<PlanRect>& rects) {
  float sum = 0;
  for (const PlanRect& r : rects) sum += r.area();
  return sum;
}

}  // namespace brix_windows
