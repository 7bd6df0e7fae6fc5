#include "src/ui/components/text_builders.h"

#include <optional>
#include <utility>

namespace kivora::ui::components {
namespace {

constexpr float kSemibold = 600;

brix::Div text_box(brix::SharedString text, float size, float line_height, std::optional<float> weight,
                   brix::Hsla color) {
  brix::Div box;
  brix::TextStyleRefinement& style = box.style().text;
  style.font_size = brix::AbsoluteLength::pixels(size);
  style.line_height = brix::DefiniteLength::pixels(line_height);
  if (weight) style.font_weight = brix::FontWeight{*weight};
  style.color = color;
  return std::move(box).child(std::move(text));
}

}  // namespace

brix::Div page_title(brix::SharedString text, brix::Hsla color) {
  brix::Div box = text_box(std::move(text), 28, 36, kSemibold, color);
  brix::StyleRefinement& style = box.style();
  style.text.white_space = brix::WhiteSpace::Nowrap;
  style.text.text_overflow =
      brix::TextOverflow{brix::TextOverflow::Kind::Truncate, brix::SharedString::from_static("\u2026")};
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  return box;
}

brix::Div section_title(brix::SharedString text, brix::Hsla color) {
  return text_box(std::move(text), 14, 20, kSemibold, color);
}

brix::Div hint_text(brix::SharedString text, const ThemeColors& colors) {
  return text_box(std::move(text), 12, 17, std::nullopt, colors.text_secondary);
}

}  // namespace kivora::ui::components
