#pragma once

#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/text_system/text_run.h"

namespace brix {

// An underline on whole device pixels: at least one pixel high and wide unless its thickness
// or width is zero, three times as high when wavy, its colour's alpha times the element
// opacity (clamped to [0, 1]).
Underline snap_stroke_to_device_pixels(Point<Pixels> origin, Pixels width, const UnderlineStyle& style,
                                       float scale_factor, float element_opacity, const ContentMask& content_mask);

}  // namespace brix
