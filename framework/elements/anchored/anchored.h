#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "framework/elements/anchored/anchor_placement.h"
#include "framework/elements/element.h"

namespace brix {

// Positions its children as one box at an anchor, flipped to the other side of the anchor
// when that leaves the window less, and kept inside the window: menus and popovers.
class Anchored {
 public:
  using RequestLayoutState = std::vector<LayoutId>;  // the children's nodes
  using PrepaintState = std::monostate;

  AnchorPlacement placement;
  std::vector<AnyElement> children;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::vector<LayoutId>> request_layout(const std::optional<GlobalElementId>&,
                                                            ElementWindow& window, App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds,
                          std::vector<LayoutId>& child_layout_ids, ElementWindow& window, App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::vector<LayoutId>&, std::monostate&,
             ElementWindow& window, App& app);

  // The size of the union of the children's layout bounds.
  static Size<Pixels> children_bounds(std::span<const LayoutId> child_layout_ids, ElementWindow& window);
};

}  // namespace brix
