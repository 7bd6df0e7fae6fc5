#pragma once

#include <optional>
#include <utility>

#include "framework/elements/div/div.h"

namespace brix {

// An interactive box whose content is a picture it paints itself (an icon, an image): styles,
// hitbox, listeners and focus are the box's, the picture is painted inside its background,
// border and overflow mask.
class PictureBox {
 public:
  using RequestLayoutState = ChildLayoutIds;
  using PrepaintState = std::optional<Hitbox>;

  Div& box() { return box_; }
  Interactivity& interactivity() const { return box_.interactivity(); }
  StyleRefinement& style() { return box_.style(); }

  std::optional<ElementId> id() const { return box_.id(); }
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                 ChildLayoutIds& children, ElementWindow& window, App& app) {
    return box_.prepaint(id, bounds, children, window, app);
  }

 protected:
  // The box's paint, with the painter as its content.
  void paint_box(ContentPainter painter, const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                 ChildLayoutIds& children, std::optional<Hitbox>& hitbox, ElementWindow& window, App& app) {
    box_ = std::move(box_).paint_content(std::move(painter));
    box_.paint(id, bounds, children, hitbox, window, app);
  }

  Div box_;
};

}  // namespace brix
