#pragma once

#include <cstdint>

#include "framework/color/color.h"

namespace brix {

struct LinearColorStop {
  Hsla color;
  float percentage = 0;
  friend bool operator==(const LinearColorStop&, const LinearColorStop&) = default;
};

enum class BackgroundTag : uint32_t { Solid = 0, LinearGradient = 1, PatternSlash = 2, Checkerboard = 3 };

// The fill of quads and paths.
struct Background {
  BackgroundTag tag = BackgroundTag::Solid;
  uint32_t color_space = 0;  // a gradient's interpolation space, read by the shaders
  Hsla solid;                // the solid colour, and the colour of both patterns
  float gradient_angle_or_pattern_height = 0;
  LinearColorStop colors[2];
  uint32_t pad = 0;
  friend bool operator==(const Background&, const Background&) = default;
};

}  // namespace brix
