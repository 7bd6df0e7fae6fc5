#pragma once

#include <cstdint>

#include "framework/geometry/geometry.h"

namespace brix {

// How an image fills its element's bounds, as CSS object-fit says.
enum class ObjectFit : uint8_t { Fill = 0, Contain = 1, Cover = 2, ScaleDown = 3, None = 4 };

// Where an image of `image` pixels is drawn in the bounds; it may overflow them (Cover, None),
// the paint clips it.
Bounds<Pixels> fit_object(ObjectFit fit, const Bounds<Pixels>& bounds, Size<float> image);

}  // namespace brix
