/*
 * Checks the text and shadow steps by applying them to fresh styles or a div and reading the
 * refinement's fields back, without a window or any layout. The text tests run tables of cases,
 * each with a new style so that no field carries over from the case before.
 */
#include "src/ui/widget/style_ops.h"

#include <gtest/gtest.h>

#include "framework/elements/div/div.h"

namespace kivora::ui::widget {
namespace {

TEST(WidgetTextStyleTest, LineHeightIsTheSizeTimesOnePointThreeTwoRounded) {
  struct Case {
    float size;
    float line_height;
  };
  // The products fall on both sides of the half: 11 × 1.32 = 14.52 goes up to 15, while 17 × 1.32
  // = 22.44 goes down to 22. Truncating would fail the first, rounding up the second.
  for (const Case c : {Case{13, 17}, Case{12, 16}, Case{11, 15}, Case{15, 20}, Case{17, 22}}) {
    brix::StyleRefinement style;
    set_widget_text(style, {.size = c.size, .lines = std::nullopt}, brix::Hsla{});
    EXPECT_EQ(style.text.font_size, brix::AbsoluteLength::pixels(c.size));
    EXPECT_EQ(style.text.line_height, brix::DefiniteLength::pixels(c.line_height)) << c.size;
  }
}

TEST(WidgetTextStyleTest, WeightAndLines) {
  // An empty weight or clamp means the step must leave that field unset, not set it to a default.
  struct Case {
    WidgetText text;
    std::optional<float> weight;
    std::optional<uint64_t> clamp;
    bool one_line;
  };
  // Bold with semibold pins down which weight wins. Line counts 0, 1 and 2 sit around the switch
  // from one cut line to clamping.
  const Case cases[] = {
      {{.size = 12, .lines = std::nullopt}, std::nullopt, std::nullopt, false},
      {{.size = 12, .bold = true, .lines = std::nullopt}, 700, std::nullopt, false},
      {{.size = 12, .semibold = true, .lines = std::nullopt}, 600, std::nullopt, false},
      {{.size = 12, .bold = true, .semibold = true, .lines = std::nullopt}, 700, std::nullopt, false},
      {{.size = 12, .lines = 0}, std::nullopt, std::nullopt, true},
      {{.size = 12, .lines = 1}, std::nullopt, std::nullopt, true},
      {{.size = 12, .lines = 2}, std::nullopt, 2, false},
      {{.size = 12, .lines = 5}, std::nullopt, 5, false},
  };
  for (const Case& c : cases) {
    brix::StyleRefinement style;
    const brix::Hsla color{0.5f, 0.5f, 0.5f, 1};
    set_widget_text(style, c.text, color);
    EXPECT_EQ(style.text.color, color);
    // The weight is unwrapped to a plain float so that an unset one compares equal to the table's
    // nullopt.
    EXPECT_EQ(style.text.font_weight ? std::optional<float>(style.text.font_weight->value) : std::nullopt, c.weight);
    EXPECT_EQ(style.text.line_clamp, c.clamp);
    EXPECT_EQ(style.text.white_space == brix::WhiteSpace::Nowrap, c.one_line);
    EXPECT_EQ(style.text.text_overflow.has_value(), c.one_line);
    if (c.one_line) {
      EXPECT_EQ(style.text.text_overflow->ellipsis.view(), "…");
    }
    // A count of 0 hides the overflow too: what matters is that a count is given, not its value.
    const bool hides = c.text.lines.has_value();
    EXPECT_EQ(style.overflow.x == brix::Overflow::Hidden && style.overflow.y == brix::Overflow::Hidden, hides);
  }
}

TEST(BoxShadowsTest, ReplacesTheList) {
  // The two shadows differ in colour, offset, blur, spread and the final flag, so neither can pass
  // for the other.
  const brix::BoxShadow first{
      brix::Hsla{0, 0, 0, 0.5f}, {brix::Pixels(0), brix::Pixels(3)}, brix::Pixels(10), brix::Pixels(0), false};
  const brix::BoxShadow second{
      brix::Hsla{0, 0, 1, 0.2f}, {brix::Pixels(1), brix::Pixels(1)}, brix::Pixels(2), brix::Pixels(1), true};
  brix::Div element = with_box_shadows(brix::div(), {first, second});
  // An assertion that ends the test, since the next line dereferences the optional.
  ASSERT_TRUE(element.style().box_shadow);
  EXPECT_EQ(*element.style().box_shadow, (std::vector<brix::BoxShadow>{first, second}));
  // The same element goes through again: an appending step would leave three shadows here, not
  // one.
  element = with_box_shadows(std::move(element), {second});
  EXPECT_EQ(*element.style().box_shadow, (std::vector<brix::BoxShadow>{second}));
}

}  // namespace
}  // namespace kivora::ui::widget
