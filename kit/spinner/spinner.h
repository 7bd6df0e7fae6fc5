#pragma once

#include <optional>

#include "framework/color/color.h"
#include "framework/elements/animation/animation_element.h"
#include "framework/elements/svg/svg.h"
#include "framework/window/element_id.h"

namespace brix {
class App;
}

namespace brix_kit {

// A busy indicator: the loader icon turning once every 800 ms, easing in and out of each
// turn, for as long as it is drawn (standing still under reduced motion).
class Spinner {
 public:
  static constexpr brix::Duration kTurn{0, 800'000'000};

  explicit Spinner(brix::ElementId id) : id_(std::move(id)) {}

  // The theme's foreground unless told otherwise.
  Spinner&& color(brix::Hsla color) && {
    color_ = color;
    return std::move(*this);
  }
  Spinner&& size(brix::Pixels size) && {
    size_ = size;
    return std::move(*this);
  }

  brix::AnimationElement<brix::Svg> render(brix::App& app) &&;

 private:
  brix::ElementId id_;
  std::optional<brix::Hsla> color_;
  brix::Pixels size_{16};
};

}  // namespace brix_kit
