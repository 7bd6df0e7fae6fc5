#include "src/desktop/platform/cover_point.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace kivora::platform {

ScreenPoint cover_point(uint32_t width, uint32_t height, ScreenRect display, int32_t x, int32_t y) {
  double a = std::max<uint32_t>(width, 1);
  double b = std::max<uint32_t>(height, 1);
  double w = std::max<double>(1, static_cast<double>(display.right) - display.left);
  double h = std::max<double>(1, static_cast<double>(display.bottom) - display.top);
  double scale = std::max(w / a, h / b);
  double scaled_width = a * scale;
  double scaled_height = b * scale;
  double screen_x = display.left + (w - scaled_width) / 2 + x / 1000.0 * scaled_width;
  double screen_y = display.top + (h - scaled_height) / 2 + y / 1000.0 * scaled_height;
  return {base::saturating_cast<int32_t>(std::round(screen_x)), base::saturating_cast<int32_t>(std::round(screen_y))};
}

}  // namespace kivora::platform
