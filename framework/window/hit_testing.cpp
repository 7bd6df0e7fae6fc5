#include "framework/window/hit_testing.h"

#include <algorithm>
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

}  // namespace brix
