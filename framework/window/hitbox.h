#pragma once

#include <cstdint>

#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"

namespace brix {

// An element's hit-test region, as painted in the last frame.
struct HitboxId {
  uint64_t value = 0;
  friend bool operator==(HitboxId, HitboxId) = default;
};

// How a hitbox takes part in hit testing: hit, with the walk going on below it; hit, with
// nothing below it hit; hit, with those below it still hit (for scrolling) but not hovered.
inline constexpr uint8_t kHitboxNormal = 0;
inline constexpr uint8_t kHitboxBlocksAll = 1;
inline constexpr uint8_t kHitboxBlocksHover = 2;

// An area an element registered for hit testing while it was prepainted.
struct Hitbox {
  HitboxId id;
  Bounds<Pixels> bounds;
  // The content mask current when it was registered, in logical pixels.
  ContentMask content_mask;
  uint8_t behavior = 0;
};

}  // namespace brix
