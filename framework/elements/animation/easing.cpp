#include "framework/elements/animation/easing.h"

#include <cmath>
#include <utility>

namespace brix {

Easing::Easing() : Easing(SpriteEasing::Linear) {}

Easing::Easing(std::function<float(float)> curve)
    : curve_(std::make_shared<const std::function<float(float)>>(std::move(curve))) {}

Easing::Easing(SpriteEasing kind) : Easing([kind](float p) { return ease(kind, p); }) {}

Easing Easing::alternating() const {
  return Easing([curve = curve_](float p) { return (*curve)(1 - std::fabs(2 * p - 1)); });
}

}  // namespace brix
