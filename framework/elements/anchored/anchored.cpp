#include "framework/elements/anchored/anchored.h"

#include <cmath>

#include "framework/style/style.h"

namespace brix {

std::pair<LayoutId, std::vector<LayoutId>> Anchored::request_layout(const std::optional<GlobalElementId>&,
                                                                    ElementWindow& window, App& app) {
  std::vector<LayoutId> child_ids;
  child_ids.reserve(children.size());
  for (AnyElement& child : children) child_ids.push_back(child.request_layout(window, app));
  Style style;
  style.position = Position::Absolute;
  style.display = Display::Flex;
  return {window.request_layout(style, child_ids), std::move(child_ids)};
}

Size<Pixels> Anchored::children_bounds(std::span<const LayoutId> child_layout_ids, ElementWindow& window) {
  Point<Pixels> offset = snap_offset_to_device(window.element_offset(), window.scale_factor());
  std::optional<Bounds<Pixels>> box;
  for (LayoutId id : child_layout_ids) {
    Bounds<Pixels> b = detail::layout_bounds_in_window(id, window);
    float x0 = b.origin.x.value + offset.x.value;
    float y0 = b.origin.y.value + offset.y.value;
    float x1 = x0 + b.size.width.value;
    float y1 = y0 + b.size.height.value;
    if (box) {
      x0 = std::fmin(x0, box->origin.x.value);
      y0 = std::fmin(y0, box->origin.y.value);
      x1 = std::fmax(x1, (box->origin.x + box->size.width).value);
      y1 = std::fmax(y1, (box->origin.y + box->size.height).value);
    }
    box = Bounds<Pixels>{{Pixels(x0), Pixels(y0)}, {Pixels(x1 - x0), Pixels(y1 - y0)}};
  }
  return box ? box->size : Size<Pixels>{};
}

std::monostate Anchored::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds,
                                  std::vector<LayoutId>& child_layout_ids, ElementWindow& window, App& app) {
  if (child_layout_ids.empty()) return {};
  Size<Pixels> box = children_bounds(child_layout_ids, window);
  Point<Pixels> origin =
      place_anchored_box(placement, bounds.origin, box, window.viewport_size(), window.edge_margin());
  Point<Pixels> shift{Pixels(std::round((origin.x - bounds.origin.x).value)),
                      Pixels(std::round((origin.y - bounds.origin.y).value))};
  prepaint_children(shift, children, window, app);
  return {};
}

void Anchored::paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::vector<LayoutId>&, std::monostate&,
                     ElementWindow& window, App& app) {
  for (AnyElement& child : children) child.paint(window, app);
}

}  // namespace brix
