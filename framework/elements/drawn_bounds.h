#pragma once

#include <memory>

#include "framework/geometry/geometry.h"

namespace brix {

class ElementWindow;

// Bounds moved by a layer's translation.
Bounds<Pixels> moved_by(Bounds<Pixels> bounds, Point<Pixels> moved);

// Where an element was drawn, in the window, kept for what happens before it draws again: the
// pointer it maps to text, the popup it anchors. A retained layer that replays moves what it
// recorded without drawing it again; bounds noted while a layer recorded follow that layer by
// how far it moved since.
class DrawnBounds {
 public:
  DrawnBounds() = default;

  // The element is drawn at `bounds` now, inside the layer the window records, if any.
  void note(Bounds<Pixels> bounds, const ElementWindow& window);
  // Where the element stands in the window now.
  Bounds<Pixels> in_window() const;

 private:
  Bounds<Pixels> drawn_;
  // How far the layer recorded around the drawing moved since; none outside layers.
  std::shared_ptr<const Point<Pixels>> layer_moved_;
};

}  // namespace brix
