#pragma once

#include "lib/flexbox/box_model.h"
#include "lib/flexbox/layout_context.h"

namespace flexbox {

// Where an absolutely positioned box with automatic insets goes: its margin box is aligned
// inside `area` (parent border-box coordinates) by the given fractions (0 start, 0.5 centre,
// 1 end).
struct StaticPosition {
  Point<float> origin;
  Size<float> area;
  Point<float> align;
};

// Lays out and places an absolutely positioned child against the padding box of its parent.
void layout_absolute_child(LayoutContext& context, NodeId child, const BoxModel& parent_box,
                           Size<float> parent_size, const StaticPosition& static_position);

}  // namespace flexbox
