/*
 * Builds one box with each text builder under the dark palette and compares its style with the
 * expected size, line height, weight, colour and wrapping. The boxes are only inspected, never
 * laid out, so no window is needed.
 */
#include "src/ui/components/text_builders.h"

#include <gtest/gtest.h>

namespace kivora::ui::components {
namespace {

TEST(TextBuildersTest, EachBuilderSetsItsStepOfTheTypeScale) {
  ThemeFacts facts;
  facts.mode = 1;
  const ThemeColors dark = theme_colors(facts);
  struct Case {
    brix::Div box;
    float size;
    float line_height;
    // Empty means that the builder must leave the weight unset, not set it to a regular one.
    std::optional<brix::FontWeight> weight;
    brix::Hsla color;
    bool single_line;
  };
  Case cases[] = {
      {page_title("Designers", dark.text), 28, 36, brix::FontWeight{600}, dark.text, true},
      {section_title("Sources", dark.text), 14, 20, brix::FontWeight{600}, dark.text, false},
      {hint_text("Pick one", dark), 12, 17, std::nullopt, dark.text_secondary, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.size);
    const brix::StyleRefinement& style = c.box.style();
    EXPECT_EQ(style.text.font_size, brix::AbsoluteLength::pixels(c.size));
    EXPECT_EQ(style.text.line_height, brix::DefiniteLength::pixels(c.line_height));
    EXPECT_EQ(style.text.font_weight, c.weight);
    EXPECT_EQ(style.text.color, c.color);
    // Only the page title may carry the no-wrap setting and the ellipsis; the other two must have
    // neither, or long texts would stop wrapping.
    EXPECT_EQ(style.text.white_space == brix::WhiteSpace::Nowrap, c.single_line);
    EXPECT_EQ(style.text.text_overflow.has_value(), c.single_line);
    if (c.single_line) {
      EXPECT_EQ(style.text.text_overflow->ellipsis, brix::SharedString("\u2026"));
      EXPECT_EQ(style.overflow.x, brix::Overflow::Hidden);
      EXPECT_EQ(style.overflow.y, brix::Overflow::Hidden);
    }
    EXPECT_EQ(c.box.children().size(), 1u) << "one text child";
  }
}

}  // namespace
}  // namespace kivora::ui::components
