#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The picture the drawing benchmarks share: 2,000 translucent rounded rectangles of mixed
// sizes on a 1280x800 target, as in a window of controls: mostly small (badges, buttons,
// fields), some panels and rows, a few large cards.
namespace bench {

constexpr uint32_t picture_width = 1280;
constexpr uint32_t picture_height = 800;
constexpr int shape_count = 2000;

struct Shape {
  float x, y, w, h;
  float radius;
  float r, g, b, a;
};

inline std::vector<Shape> control_shapes() {
  std::vector<Shape> out;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < shape_count; ++i) {
    float pick = next();
    float w, h;
    if (pick < 0.75f) {
      w = 8 + 72 * next();
      h = 8 + 32 * next();
    } else if (pick < 0.99f) {
      w = 60 + 180 * next();
      h = 20 + 60 * next();
    } else {
      w = 240 + 400 * next();
      h = 120 + 280 * next();
    }
    float x = next() * (picture_width - 20) - w / 4;
    float y = next() * (picture_height - 20) - h / 4;
    float radius = std::fmin(std::fmin(w, h) * 0.5f, 2 + 14 * next());
    out.push_back({x, y, w, h, radius, next(), next(), next(), 0.3f + 0.6f * next()});
  }
  return out;
}

}  // namespace bench
