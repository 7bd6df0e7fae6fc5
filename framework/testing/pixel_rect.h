#pragma once

#include "framework/geometry/geometry.h"

namespace brix::testing {

// Bounds in logical pixels from their origin and size, as tests write them.
inline Bounds<Pixels> pixel_rect(float x, float y, float w, float h) {
  return Bounds<Pixels>{{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

}  // namespace brix::testing
