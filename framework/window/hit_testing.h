#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "framework/geometry/geometry.h"
#include "framework/support/inline_vector.h"
#include "framework/window/hitbox.h"

namespace brix {

// The hitboxes under a point, topmost (last registered) first; the first `hover_count` of
// them count as hovered.
struct HitTest {
  InlineVector<HitboxId, 8> ids;
  size_t hover_count = 0;

  bool contains(HitboxId id) const;
  bool hovers(HitboxId id) const;
};

// Hit-tests the hitboxes, each where its bounds and its content mask overlap, from its
// origin up to, not including, its far edges. A hitbox that blocks all hides every one
// below it; one that blocks hover leaves those below it hit but not hovered.
void hit_test(std::span<const Hitbox> hitboxes, Point<Pixels> position, HitTest& hit);

// Where an action on an accessibility node with these bounds acts: inside the topmost hitbox
// with exactly the node's bounds, cut to its content mask, at the first of its centre and
// eight points around it where the hit test finds that hitbox hovered (none when none
// does); without such a hitbox, the node's centre when it lies in the viewport.
std::optional<Point<Pixels>> action_point(std::span<const Hitbox> hitboxes, const Bounds<Pixels>& node,
                                          Size<Pixels> viewport);

}  // namespace brix
