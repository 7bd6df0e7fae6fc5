/*
 * Writes shared text and flex settings into a style the caller owns, touching just the fields each
 * helper names, so that several helpers can be combined on one box.
 */
#include "src/ui/components/component_style.h"

#include <utility>

namespace kivora::ui::components {

void set_text_size(brix::StyleRefinement& style, float size, float line_height, brix::Hsla color) {
  style.text.font_size = brix::AbsoluteLength::pixels(size);
  style.text.line_height = brix::DefiniteLength::pixels(line_height);
  style.text.color = color;
}

// Without Nowrap a long text would wrap instead of being cut, and the hidden overflow keeps it
// inside the box.
void keep_on_one_line(brix::StyleRefinement& style) {
  style.text.white_space = brix::WhiteSpace::Nowrap;
  style.text.text_overflow =
      brix::TextOverflow{brix::TextOverflow::Kind::Truncate, brix::SharedString::from_static("\u2026")};
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
}

brix::Div text_box(brix::SharedString text, float size, float line_height, brix::Hsla color,
                   std::optional<float> weight) {
  brix::Div box;
  set_text_size(box.style(), size, line_height, color);
  // Without a weight the field is left untouched rather than set to a normal weight.
  if (weight) box.style().text.font_weight = brix::FontWeight{*weight};
  return std::move(box).child(std::move(text));
}

void share_remaining_room(brix::StyleRefinement& style) {
  style.flex_grow = 1;
  style.flex_shrink = 1;
  style.flex_basis = brix::Length::pixels(0);
  // A flex item otherwise stops shrinking at its content's width.
  style.min_size.width = brix::Length::pixels(0);
}

}  // namespace kivora::ui::components
