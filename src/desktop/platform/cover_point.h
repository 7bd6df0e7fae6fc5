#pragma once

#include <cstdint>

namespace kivora::platform {

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Where a point of the wallpaper lands on the display under "fill" placement (scaled
// uniformly to cover the display, centred). The image is `width` by `height` pixels (0
// counts as 1); the point is in thousandths of the image's width and height.
ScreenPoint cover_point(uint32_t width, uint32_t height, ScreenRect display, int32_t x, int32_t y);

}  // namespace kivora::platform
