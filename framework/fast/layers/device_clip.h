#pragma once

#include "framework/scene/primitive.h"

namespace brix {

class Window;

// The window's current content mask (its viewport when none is pushed) in device pixels:
// whole pixels for most primitives, the nearest 1/256 pixel for paths.
DeviceContentMasks content_mask_device(const Window& window);

}  // namespace brix
