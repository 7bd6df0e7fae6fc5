#pragma once

#include <optional>
#include <utility>

#include "framework/color/color.h"
#include "framework/elements/element.h"
#include "framework/geometry/geometry.h"
#include "framework/geometry/length.h"
#include "framework/support/shared_string.h"

namespace brix {
class App;
}

namespace brix_kit {

// The element an icon becomes: a square leaf that paints the icon's document as a sprite of
// one colour (without one, the text colour in force where it stands), turned about its
// centre.
class IconElement {
 public:
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  IconElement(brix::SharedString path, std::optional<brix::Hsla> color, brix::AbsoluteLength size, float rotation)
      : path_(std::move(path)), color_(color), size_(size), rotation_(rotation) {}

  std::optional<brix::ElementId> id() const { return std::nullopt; }
  std::pair<brix::LayoutId, std::monostate> request_layout(const std::optional<brix::GlobalElementId>&,
                                                           brix::ElementWindow& window, brix::App&);
  std::monostate prepaint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>, std::monostate&,
                          brix::ElementWindow&, brix::App&) {
    return {};
  }
  void paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels> bounds, std::monostate&,
             std::monostate&, brix::ElementWindow& window, brix::App& app);

 private:
  brix::SharedString path_;
  std::optional<brix::Hsla> color_;
  brix::AbsoluteLength size_;
  float rotation_;
};

// One of the kit's icons by its asset path ("icons/globe.svg"), tinted and sized per use:
// the text colour in force and the theme's icon size unless told otherwise.
class Icon {
 public:
  explicit Icon(brix::SharedString path) : path_(std::move(path)) {}

  Icon&& color(brix::Hsla color) && {
    color_ = color;
    return std::move(*this);
  }
  Icon&& size(brix::Pixels size) && {
    size_ = size;
    return std::move(*this);
  }
  // The theme's small size (0.75 rem), as chevrons use.
  Icon&& small() && {
    small_ = true;
    return std::move(*this);
  }
  // Turned clockwise by this many radians about its centre.
  Icon&& rotate(float radians) && {
    rotation_ = radians;
    return std::move(*this);
  }

  IconElement render(brix::App& app) &&;

 private:
  brix::SharedString path_;
  std::optional<brix::Hsla> color_;
  std::optional<brix::Pixels> size_;
  bool small_ = false;
  float rotation_ = 0;
};

}  // namespace brix_kit
