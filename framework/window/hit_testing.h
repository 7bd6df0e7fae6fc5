#pragma once

#include <span>
#include <vector>

#include "framework/geometry.h"
#include "framework/window/hitbox.h"

namespace brix {

// The hitboxes under the position, topmost (last registered) first. Each box holds the
// points from its origin up to, not including, its far edges.
void hit_test(std::span<const Hitbox> hitboxes, Point<Pixels> position, std::vector<HitboxId>& hits);

}  // namespace brix
