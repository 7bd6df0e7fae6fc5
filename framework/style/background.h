#pragma once

#include <cstdint>

#include "framework/color.h"

namespace brix {

// INTERIM until the scene's fill record lands: the fill of a box (solid colour, linear
// gradient, slash pattern or checkerboard) as styles hold it.
enum class BackgroundTag : uint32_t { Solid = 0, LinearGradient = 1, PatternSlash = 2, Checkerboard = 3 };

struct LinearColorStop {
  Hsla color;
  float percentage = 0;
  friend bool operator==(const LinearColorStop&, const LinearColorStop&) = default;
};

struct Background {
  BackgroundTag tag = BackgroundTag::Solid;
  uint32_t color_space = 0;
  Hsla solid;
  float gradient_angle_or_pattern_height = 0;
  LinearColorStop colors[2];
  uint32_t pad = 0;
  friend bool operator==(const Background&, const Background&) = default;
};

}  // namespace brix
