/*
 * Places a tooltip beside the mouse, each axis on its own, and tells whether the mouse is over the
 * tooltip shown.
 */
#include "framework/elements/element_window.h"

namespace brix {
namespace {

// Tries 1 px after the mouse, then 1 px before it, then 0. With extent 30 and viewport 100, mouse
// 80 would end at 111, so it gives 80 - 30 - 1 = 49.
float place_on_axis(float mouse, float extent, float viewport) {
  if (mouse + 1 + extent <= viewport) return mouse + 1;
  if (mouse - extent - 1 >= 0) return mouse - extent - 1;
  return 0;
}

}  // namespace

Point<Pixels> place_tooltip(Point<Pixels> mouse, Size<Pixels> size, Size<Pixels> viewport) {
  return {Pixels(place_on_axis(mouse.x.value, size.width.value, viewport.width.value)),
          Pixels(place_on_axis(mouse.y.value, size.height.value, viewport.height.value))};
}

// The right and bottom edges are outside, so bounds that touch share no point.
bool bounds_contain(const Bounds<Pixels>& b, Point<Pixels> p) {
  return p.x.value >= b.origin.x.value && p.y.value >= b.origin.y.value &&
         p.x.value < (b.origin.x + b.size.width).value && p.y.value < (b.origin.y + b.size.height).value;
}

bool tooltip_hovered(const std::optional<ShownTooltip>& shown, uint64_t id, Point<Pixels> mouse) {
  return shown && shown->id == id && bounds_contain(shown->bounds, mouse);
}

}  // namespace brix
