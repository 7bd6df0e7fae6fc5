#pragma once

#include <optional>
#include <span>
#include <vector>

#include "framework/scene/op_list.h"

namespace brix {

// A layer's operations split in two: what its cached tiles hold, and what is drawn live over
// them on every emission (paths, and whatever is drawn over a path), so that the tiles never
// hold a path and stacking order is kept.
struct OverlaySplit {
  std::vector<SceneOp> base;       // every operation not taken, in the run's order
  std::vector<Primitive> overlay;  // the primitives taken, in the order they were taken
};

struct LayerOverlay {
  // Whether `collect` splits the run: it holds a path and no rounded clip. Where the run lies
  // does not matter.
  static bool splits(std::span<const SceneOp> operations);
  // None when the run holds no path, or holds a rounded clip (its paths then stay, and the
  // layer is drawn from its scene instead of from tiles).
  static std::optional<OverlaySplit> collect(std::span<const SceneOp> operations);
};

}  // namespace brix
