#include "framework/window/hit_testing.h"

namespace brix {

void hit_test(std::span<const Hitbox> hitboxes, Point<Pixels> position, std::vector<HitboxId>& hits) {
  hits.clear();
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    const Bounds<Pixels>& b = it->bounds;
    if (position.x.value >= b.origin.x.value && position.x.value < (b.origin.x + b.size.width).value &&
        position.y.value >= b.origin.y.value && position.y.value < (b.origin.y + b.size.height).value) {
      hits.push_back(it->id);
    }
  }
}

}  // namespace brix
