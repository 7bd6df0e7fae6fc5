#pragma once

#include <functional>
#include <memory>

#include "framework/window/sprite_animation.h"

namespace brix {

// A curve over an animation's progress in [0, 1]; copies share one function.
class Easing {
 public:
  // Progress as it is.
  Easing();
  explicit Easing(std::function<float(float)> curve);
  // One of the curves the window also moves sprites by.
  explicit Easing(SpriteEasing kind);

  float operator()(float progress) const { return (*curve_)(progress); }

  // Runs the curve forward in the first half of the progress and back in the second.
  Easing alternating() const;

 private:
  std::shared_ptr<const std::function<float(float)>> curve_;
};

}  // namespace brix
