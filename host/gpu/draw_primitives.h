#pragma once

#include <cstdint>
#include <vector>

#include "host/gpu/program.h"

// What the set-up of a draw leaves for the filling of its pixels: triangles and rectangles in
// 16.8 fixed point with their pixel bounds, edges and attribute planes.
namespace host::gpu {

// Vertex positions are snapped to 1/256 pixel. Coordinates are kept within +-2^20 pixels so
// that every edge-function product fits 64 bits.
inline constexpr int64_t subpixels = 256;
inline constexpr int64_t half_pixel = subpixels / 2;
inline constexpr int max_attributes = 1 + max_clip_distances + max_varyings;

inline int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
inline int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

struct Edge {
  int64_t dx, dy, ax, ay;
  bool inclusive;  // a top or left edge: pixel centres on it are covered
};

struct Plane {
  float origin, ddx, ddy;
};

struct Primitive {
  int32_t x0, x1, y0, y1;  // pixel bounds within the clip rectangle, right and bottom exclusive
  bool rect;               // axis-aligned rectangle: every pixel within the bounds is covered
  Edge edges[3];
  float origin_x, origin_y;  // where the planes' origin values hold, in pixels
  uint32_t planes;           // index of the first plane
  uint32_t flat[max_flats];
  // Whether pixels may fail the depth clip or a clip distance; when not, the tests are skipped.
  bool may_clip;
};

struct Frame {
  std::vector<Primitive> primitives;
  std::vector<Plane> planes;
};

struct Layout {
  int attributes;  // clip z, clip distances, varyings
  int clip_distances;
  int varyings;
  int flats;
};

}  // namespace host::gpu
