#include "framework/window/hit_testing.h"

#include <algorithm>
#include <array>
#include <optional>

#include "framework/scene/bounds_ops.h"

namespace brix {

namespace {
bool holds(const SceneBounds& b, Point<Pixels> p) {
  return p.x.value >= b.origin.x && p.x.value < b.origin.x + b.size.width && p.y.value >= b.origin.y &&
         p.y.value < b.origin.y + b.size.height;
}
}  // namespace

bool HitTest::contains(HitboxId id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

bool HitTest::hovers(HitboxId id) const { return std::find(ids.begin(), ids.begin() + hover_count, id) != ids.begin() + hover_count; }

void hit_test(std::span<const Hitbox> hitboxes, Point<Pixels> position, HitTest& hit) {
  hit.ids.clear();
  std::optional<size_t> hover_count;
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    if (!holds(clip_to(scene_bounds(it->bounds), it->content_mask.bounds), position)) continue;
    hit.ids.push_back(it->id);
    if (it->behavior == kHitboxBlocksHover && !hover_count) hover_count = hit.ids.size();
    if (it->behavior == kHitboxBlocksAll) break;
  }
  hit.hover_count = hover_count.value_or(hit.ids.size());
}

std::optional<Point<Pixels>> action_point(std::span<const Hitbox> hitboxes, const Bounds<Pixels>& node,
                                          Size<Pixels> viewport) {
  auto target = std::find_if(hitboxes.rbegin(), hitboxes.rend(), [&](const Hitbox& h) { return h.bounds == node; });
  if (target == hitboxes.rend()) {
    float x = node.origin.x.value + node.size.width.value / 2;
    float y = node.origin.y.value + node.size.height.value / 2;
    if (x >= 0 && x < viewport.width.value && y >= 0 && y < viewport.height.value) return Point{Pixels(x), Pixels(y)};
    return std::nullopt;
  }
  SceneBounds area = clip_to(scene_bounds(target->bounds), target->content_mask.bounds);
  if (!has_area(area)) return std::nullopt;
  // The centre first, then the rest of a 3x3 grid row by row.
  constexpr std::array<float, 3> kFractions = {0.5f, 1.0f / 6, 5.0f / 6};
  HitTest hit;
  for (float fy : kFractions) {
    for (float fx : kFractions) {
      Point<Pixels> point{Pixels(area.origin.x + area.size.width * fx), Pixels(area.origin.y + area.size.height * fy)};
      hit_test(hitboxes, point, hit);
      if (hit.hovers(target->id)) return point;
    }
  }
  return std::nullopt;
}

}  // namespace brix
