#include "framework/elements/drawn_bounds.h"

#include "framework/elements/element_window.h"

namespace brix {

Bounds<Pixels> moved_by(Bounds<Pixels> bounds, Point<Pixels> moved) {
  bounds.origin = {bounds.origin.x + moved.x, bounds.origin.y + moved.y};
  return bounds;
}

void DrawnBounds::note(Bounds<Pixels> bounds, const ElementWindow& window) {
  drawn_ = bounds;
  layer_moved_ = window.open_layer_offset_cell();
}

Bounds<Pixels> DrawnBounds::in_window() const { return layer_moved_ ? moved_by(drawn_, *layer_moved_) : drawn_; }

}  // namespace brix
