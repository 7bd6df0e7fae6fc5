#include "framework/platform/platform_display.h"

#include <algorithm>

namespace brix {

Bounds<Pixels> PlatformDisplay::default_bounds() const {
  Bounds<Pixels> display = bounds();
  Size<Pixels> size{std::min(display.size.width, Pixels(1536)), std::min(display.size.height, Pixels(1095))};
  Point<Pixels> origin{display.origin.x + (display.size.width - size.width) / 2.0f,
                       display.origin.y + (display.size.height - size.height) / 2.0f};
  return Bounds<Pixels>{origin, size};
}

}  // namespace brix
