#pragma once

#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/text_layout.h"

namespace brix {

class Window;

// Places the measured text in its bounds for painting. A text the layout never measured is
// reported and measured here, as plain text in the bounds (unbounded when they have no
// width).
void prepaint_text_element(const TextLayout& layout, const Bounds<Pixels>& bounds, const SharedString& text,
                           Window& window);

}  // namespace brix
