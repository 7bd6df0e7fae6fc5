#pragma once

// What the app's components share in how they are drawn: the pointing hand over what
// reacts to a click, and text boxes of one size and line height.

#include <optional>

#include "framework/color/color.h"
#include "framework/elements/div/div.h"
#include "framework/platform/cursor_style.h"
#include "framework/support/shared_string.h"

namespace kivora::ui::components {

inline constexpr brix::CursorStyle kPointingHand{5};
inline constexpr float kSemibold = 600;

// Text of the size and line height, in pixels, in the colour.
void set_text_size(brix::StyleRefinement& style, float size, float line_height, brix::Hsla color);
// A box holding the text: on one line cut with "…" at its end when it does not fit.
void keep_on_one_line(brix::StyleRefinement& style);
// A box holding one text line of the size, line height and colour.
brix::Div text_box(brix::SharedString text, float size, float line_height, brix::Hsla color,
                   std::optional<float> weight = std::nullopt);

// Takes its share of the room its row or column leaves (grow 1, shrink 1, basis 0) and may
// shrink below its content.
void share_remaining_room(brix::StyleRefinement& style);

}  // namespace kivora::ui::components
