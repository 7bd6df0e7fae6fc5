#pragma once

#include "framework/color/color.h"
#include "framework/elements/div/div.h"
#include "framework/geometry/length.h"
#include "framework/style/style.h"

namespace brix_kit {

// The few refinements every control writes, each one line at the call site.
void set_size(brix::StyleRefinement& style, brix::Length width, brix::Length height);
void set_padding(brix::StyleRefinement& style, brix::Pixels horizontal, brix::Pixels vertical);
void set_gap(brix::StyleRefinement& style, brix::Pixels gap);
void set_background(brix::StyleRefinement& style, brix::Hsla color);
void set_border(brix::StyleRefinement& style, brix::Pixels width, brix::Hsla color);
void set_radius(brix::StyleRefinement& style, brix::Pixels radius);
void set_text(brix::StyleRefinement& style, brix::Hsla color, brix::Pixels size);
// Taken out of the flow and placed by its insets from the parent's edges.
void set_absolute(brix::StyleRefinement& style, brix::Length left, brix::Length top);
// While the element holds the focus and keys drive the window, a ring of the colour shows
// around it, apart from it by a gap of the background, outside its box so that nothing moves.
void show_focus_ring(brix::Div& element, brix::Hsla ring, brix::Hsla background);
// A one-off refinement that only sets the background, as hover and pressed looks are.
brix::StyleRefinement background_only(brix::Hsla color);

}  // namespace brix_kit
