#include "src/app/tray/icon_image.h"

#include <algorithm>
#include <cmath>

namespace kivora::tray {
namespace {

constexpr uint32_t kSize = 64;
constexpr float kCorner = 12.0f;

// Coverage of the rounded square at a pixel centre, softened over one pixel.
float square_coverage(float x, float y) {
  const float half = kSize / 2.0f;
  const float dx = std::max(std::abs(x - half) - (half - kCorner), 0.0f);
  const float dy = std::max(std::abs(y - half) - (half - kCorner), 0.0f);
  return std::clamp(kCorner - std::hypot(dx, dy) + 0.5f, 0.0f, 1.0f);
}

float ridge(float x) { return 44.0f - 10.0f * std::sin(x * 0.11f) - 4.0f * std::sin(x * 0.31f + 1.0f); }

}  // namespace

host::shell::PixelBuffer icon_image() {
  host::shell::PixelBuffer image{kSize, kSize, 4, std::vector<uint8_t>(kSize * kSize * 4)};
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const float fx = x + 0.5f;
      const float fy = y + 0.5f;
      const float t = fy / kSize;
      // A sky from deep blue to a warm violet.
      float r = 40 + 150 * t, g = 90 + 40 * t, b = 200 - 40 * t;
      const float sun = std::clamp(9.0f - std::hypot(fx - 42.0f, fy - 22.0f) + 0.5f, 0.0f, 1.0f);
      r += (255 - r) * sun;
      g += (226 - g) * sun;
      b += (140 - b) * sun;
      const float land = std::clamp(fy - ridge(fx) + 0.5f, 0.0f, 1.0f);
      r += (24 - r) * land;
      g += (44 - g) * land;
      b += (70 - b) * land;
      uint8_t* p = &image.bytes[(y * kSize + x) * 4];
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
      p[3] = static_cast<uint8_t>(255.0f * square_coverage(fx, fy));
    }
  }
  return image;
}

host::win::WindowIcon window_icon() {
  const host::shell::PixelBuffer image = icon_image();
  host::win::WindowIcon icon{image.width, image.height, {}};
  icon.pixels.reserve(size_t{image.width} * image.height);
  for (size_t i = 0; i + 3 < image.bytes.size(); i += 4) {
    const uint8_t* p = &image.bytes[i];
    icon.pixels.push_back(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
  }
  return icon;
}

}  // namespace kivora::tray
