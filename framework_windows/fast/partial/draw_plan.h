#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/scene/primitives.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/fast/partial/plan_rect.h"

namespace brix {
class Scene;
}

// A frame's scene reduced to what a partial present compares with the frame before: one item
// per drawn primitive with where it lands, what clips it, the pixels it can touch and a hash
// of its look apart from its place.
namespace brix_windows {

struct PlanItem {
  PlanRect bounds;
  PlanRect clip;
  PlanRect visible;
  uint64_t hash = 0;
  uint32_t order = 0;
  bool plain_rect = false;    // a solid quad without corners or borders
  bool forced_dirty = false;  // changed whatever its hash says
};

struct DrawPlan {
  // Quads, shadows, underlines, monochrome, subpixel and polychrome sprites, paths: each
  // kind in its scene vector's order.
  std::vector<PlanItem> items;

  // None for a scene the plan cannot describe: one that draws a retained layer from its
  // tiles, holds a surface, or has a rounded clip whose content is not one scene.
  // `changed_tiles` are the atlas tiles made since the last partial frame.
  static std::optional<DrawPlan> build(const brix::Scene& scene, const AtlasTileSet& changed_tiles);
};

// The bounds of a transformed sprite: the corners mapped by the matrix and by its transpose.
brix::SceneBounds sprite_transformed_bounds(const brix::SceneBounds& bounds,
                                            const brix::TransformationMatrix& transformation);

}  // namespace brix_windows
