/*
 * Writes shadows and text looks into a style refinement in place; fields that a given look doesn't
 * call for keep what they held.
 */
#include "src/ui/widget/style_ops.h"

#include <cmath>

#include "framework/support/shared_string.h"
#include "src/ui/widget/box_style.h"

namespace kivora::ui::widget {
void set_box_shadows(brix::StyleRefinement& style, std::vector<brix::BoxShadow> shadows) {
  style.box_shadow = std::move(shadows);
}

void set_widget_text(brix::StyleRefinement& style, const WidgetText& text, brix::Hsla color) {
  brix::TextStyleRefinement& refined = style.text;
  refined.font_size = brix::AbsoluteLength::pixels(text.size);
  // 12 × 1.32 = 15.84 gives 16, and 13 × 1.32 = 17.16 gives 17.
  refined.line_height = brix::DefiniteLength::pixels(std::round(text.size * 1.32f));
  refined.color = color;
  if (text.bold)
    refined.font_weight = brix::FontWeight{700};
  else if (text.semibold)
    refined.font_weight = brix::FontWeight{600};
  if (!text.lines) return;
  // Both line rules need the overflow hidden, so it comes before they part.
  hide_overflow(style);
  if (*text.lines >= 2) {
    refined.line_clamp = *text.lines;
    // Returning here leaves wrapping on, without which there would be no second line to clamp.
    return;
  }
  refined.white_space = brix::WhiteSpace::Nowrap;
  refined.text_overflow = brix::TextOverflow{brix::TextOverflow::Kind::Truncate, brix::SharedString::from_static("…")};
}

}  // namespace kivora::ui::widget
