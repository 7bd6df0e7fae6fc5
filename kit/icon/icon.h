#pragma once

#include <optional>
#include <utility>

#include "framework/color/color.h"
#include "framework/elements/svg/svg.h"
#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"

namespace brix {
class App;
}

namespace brix_kit {

// One of the kit's icons by its asset path ("icons/globe.svg"), tinted and sized per use:
// the theme's foreground and icon size unless told otherwise. An unknown path draws an empty
// box of the size.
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

  brix::Svg render(brix::App& app) &&;

 private:
  brix::SharedString path_;
  std::optional<brix::Hsla> color_;
  std::optional<brix::Pixels> size_;
  bool small_ = false;
  float rotation_ = 0;
};

}  // namespace brix_kit
