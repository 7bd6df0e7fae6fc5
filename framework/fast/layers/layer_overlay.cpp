/*
 * Separates paths, and the primitives drawn over them, from the rest of a layer's operations. The
 * primitives are visited in draw order, so that whatever lies beneath one has already been decided
 * when its turn comes, and a single pass is enough. What is not taken goes back into the base in
 * its original sequence.
 */
#include "framework/fast/layers/layer_overlay.h"

#include <algorithm>
#include <cstdint>

#include "framework/fast/layers/layer_primitive.h"

namespace brix {
namespace {

struct OrderedPrimitive {
  // The defaulted comparison goes through the fields in this order: draw order, then rank by kind,
  // then place in the run.
  uint32_t order = 0;
  uint32_t rank = 0;
  size_t index = 0;
  friend auto operator<=>(const OrderedPrimitive&, const OrderedPrimitive&) = default;
};

}  // namespace

bool LayerOverlay::splits(std::span<const SceneOp> operations) {
  bool path = false;
  for (const SceneOp& op : operations) {
    // A rounded clip refuses the split even when a path was seen before it, so the whole run has
    // to be scanned.
    if (std::holds_alternative<RoundedClipOp>(op)) return false;
    const Primitive* primitive = as_primitive(op);
    path = path || (primitive && std::holds_alternative<Path>(*primitive));
  }
  return path;
}

std::optional<OverlaySplit> LayerOverlay::collect(std::span<const SceneOp> operations) {
  if (!splits(operations)) return std::nullopt;

  std::vector<OrderedPrimitive> drawn;
  for (size_t i = 0; i < operations.size(); ++i) {
    if (const Primitive* primitive = as_primitive(operations[i])) {
      drawn.push_back({order_of(*primitive), primitive_rank(*primitive), i});
    }
  }
  std::sort(drawn.begin(), drawn.end());

  OverlaySplit split;
  std::vector<bool> taken(operations.size(), false);
  std::vector<SceneBounds> extents;
  SceneBounds taken_area{};
  for (const OrderedPrimitive& entry : drawn) {
    const Primitive& primitive = std::get<Primitive>(operations[entry.index]);
    SceneBounds extent = primitive_paint_bounds(primitive);
    if (std::holds_alternative<Path>(primitive)) {
      // A path's edge pixels reach past its bounds by antialiasing.
      extent = {{extent.origin.x - 1, extent.origin.y - 1}, {extent.size.width + 2, extent.size.height + 2}};
    } else if (extents.empty() || !intersects(taken_area, extent) ||
               std::none_of(extents.begin(), extents.end(),
                            [&](const SceneBounds& other) { return intersects(other, extent); })) {
      continue;
    }
    // From here on this primitive can pull in later ones, even those that touch no path
    // themselves.
    taken[entry.index] = true;
    extents.push_back(extent);
    split.overlay.push_back(primitive);
    taken_area = union_bounds(taken_area, extent);
  }

  for (size_t i = 0; i < operations.size(); ++i) {
    if (!taken[i]) split.base.push_back(operations[i]);
  }
  return split;
}

}  // namespace brix
