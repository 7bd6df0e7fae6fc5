#pragma once

#include "lib/flexbox/box_model.h"
#include "lib/flexbox/layout_context.h"

namespace flexbox {

// A rectangle in the parent's border-box coordinates.
struct Area {
  Point<float> origin;
  Size<float> size;
};

// The padding box of a parent of the given border-box size: the containing block of its
// absolutely positioned children.
Area padding_area(const BoxModel& parent_box, Size<float> parent_size);

// Where an absolutely positioned box with automatic insets goes: its margin box is aligned
// inside `area` (parent border-box coordinates) by the given fractions (0 start, 0.5 centre,
// 1 end).
struct StaticPosition {
  Point<float> origin;
  Size<float> area;
  Point<float> align;
};

// Lays out and places an absolutely positioned child of `parent` inside its containing block;
// the parent's padding box, when the containing block is only part of it (a grid area).
void layout_absolute_child(LayoutContext& context, NodeId parent, NodeId child, const Area& containing_block,
                           const StaticPosition& static_position, const Area* padding_box = nullptr);

}  // namespace flexbox
