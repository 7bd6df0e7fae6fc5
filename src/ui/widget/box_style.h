#pragma once

// The handful of refinements the widget's builders write over and over, one line each.

#include <cstdint>

#include "framework/color/color.h"
#include "framework/style/style.h"

namespace kivora::ui::widget {

// The platform's code of the pointing hand.
inline constexpr brix::CursorStyle kPointingHand{5};

// A colour written as RGB with an alpha out of 255.
brix::Hsla rgba255(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);
brix::Hsla rgb_hex(uint32_t rgb, uint8_t alpha = 255);

// Out of the flow, every edge `inset` from the parent's.
void fill_parent(brix::StyleRefinement& style, float inset = 0);
// Out of the flow at (left, top).
void place_at(brix::StyleRefinement& style, float left, float top);
void set_radius(brix::StyleRefinement& style, float radius);
void set_border(brix::StyleRefinement& style, float width, brix::Hsla color);
void set_fill(brix::StyleRefinement& style, brix::Hsla color);
void set_full_width(brix::StyleRefinement& style);
void set_column(brix::StyleRefinement& style, float gap);
void set_row(brix::StyleRefinement& style, float gap);
void hide_overflow(brix::StyleRefinement& style);

}  // namespace kivora::ui::widget
