#include "framework/text_system/text_style.h"

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/text_system/text_style_stack.h"

namespace brix {
namespace {

TEST(TextStyleStackTest, WithoutRefinementsTheDefaultStyleIsResolvedOnce) {
  TextStyleStack stack;
  std::shared_ptr<const TextStyle> style = stack.text_style();
  EXPECT_EQ(style->font_family, ".SystemUIFont");
  EXPECT_TRUE(style->font_features.shares_list_with(FontFeatures()));
  EXPECT_FALSE(style->font_fallbacks);
  EXPECT_EQ(style->font_size, AbsoluteLength::rems(1));
  EXPECT_EQ(style->line_height, DefiniteLength::fraction(1.618034f));
  EXPECT_EQ(style->font_weight, FontWeight{400});
  EXPECT_EQ(style->font_style, FontStyle::Normal);
  EXPECT_EQ(style->color, (Hsla{0, 0, 0, 1}));
  EXPECT_FALSE(style->background_color || style->underline || style->strikethrough || style->text_overflow ||
               style->line_clamp);
  EXPECT_EQ(style->white_space, WhiteSpace::Normal);
  EXPECT_EQ(style->text_align, TextAlign::Left);
  EXPECT_EQ(stack.text_style(), style);
}

TEST(TextStyleStackTest, APushedRefinementAppliesUntilItIsPopped) {
  TextStyleStack stack;
  std::shared_ptr<const TextStyle> base = stack.text_style();
  TextStyleRefinement red;
  red.color = Hsla{0, 1, 0.5f, 1};
  stack.push(red);
  std::shared_ptr<const TextStyle> refined = stack.text_style();
  EXPECT_EQ(refined->color, (Hsla{0, 1, 0.5f, 1}));
  EXPECT_EQ(refined->font_family, ".SystemUIFont");
  stack.pop();
  EXPECT_EQ(stack.text_style(), base);
}

TEST(TextStyleStackTest, ARefinementCannotRemoveAnOuterUnderline) {
  TextStyleStack stack;
  TextStyleRefinement underlined;
  underlined.underline = UnderlineStyle{Pixels(1), std::nullopt, false};
  stack.push(underlined);
  TextStyleRefinement bold;
  bold.font_weight = FontWeight{700};
  stack.push(bold);
  EXPECT_TRUE(stack.text_style()->underline);
  EXPECT_EQ(stack.text_style()->font_weight, FontWeight{700});
}

TEST(TextStyleStackTest, AlignmentComesFromTheNewestRefinementThatSetsIt) {
  TextStyleStack stack;
  EXPECT_EQ(stack.text_align(), TextAlign::Left);
  TextStyleRefinement centred;
  centred.text_align = TextAlign::Center;
  stack.push(centred);
  stack.push(TextStyleRefinement{});
  EXPECT_EQ(stack.text_align(), TextAlign::Center);
}

TEST(TextStyleStackTest, RestoringASnapshotBringsBackItsRefinementsAndResolvedStyles) {
  TextStyleStack stack;
  TextStyleRefinement big;
  big.font_size = AbsoluteLength::pixels(20);
  stack.push(big);
  std::shared_ptr<const TextStyle> at_snapshot = stack.text_style();
  TextStyleSnapshot snapshot = stack.snapshot();
  stack.pop();
  TextStyleRefinement other;
  other.color = Hsla{0.5f, 1, 0.5f, 1};
  stack.push(other);
  stack.push(other);
  stack.restore(snapshot);
  EXPECT_EQ(stack.depth(), 1u);
  EXPECT_EQ(stack.text_style(), at_snapshot);
}

TEST(TextStyleTest, EffectiveRunsAreTheElementsOwnOrOneRunOfTheStyle) {
  TextStyle style = TextStyle::default_style();
  style.background_color = Hsla{0, 0, 1, 1};
  TextRun storage;
  std::span<const TextRun> runs = effective_runs({}, style, "hello", storage);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].len, 5u);
  EXPECT_EQ(runs[0].font, style.font());
  EXPECT_EQ(runs[0].color, style.color);
  EXPECT_EQ(runs[0].background_color, style.background_color);

  TextRun own[2] = {style.to_run(2), style.to_run(3)};
  EXPECT_EQ(effective_runs(own, style, "hello", storage).data(), own);
}

TEST(ParseHexColorTest, AcceptsTheFourForms) {
  struct Case {
    std::string_view text;
    Rgba rgba;
  };
  for (const Case& c : {Case{"#fff", {1, 1, 1, 1}}, Case{"#ff000080", {1, 0, 0, 128 / 255.0f}},
                        Case{" #0F0 ", {0, 1, 0, 1}}, Case{"\u3000#0f08\n", {0, 1, 0, 136 / 255.0f}},
                        Case{"#+f+f+f", {15 / 255.0f, 15 / 255.0f, 15 / 255.0f, 1}},
                        Case{"#102030", {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}}}) {
    base::Result<Rgba> parsed = parse_hex_color(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(*parsed, c.rgba) << c.text;
  }
}

TEST(ParseHexColorTest, RejectsOtherTextsWithTheirMessages) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const std::string_view kShape = ". Expected #rgb, #rgba, #rrggbb, or #rrggbbaa";
  for (const Case& c : {
           Case{"fff", "invalid RGBA hex color: 'fff'"},
           Case{"#ffff0", "invalid RGBA hex color: '#ffff0'"},
           Case{"#", "invalid RGBA hex color: '#'"},
           Case{"#fffffffff", "invalid RGBA hex color: '#fffffffff'"},
           Case{"", "invalid RGBA hex color: ''"},
       }) {
    base::Result<Rgba> parsed = parse_hex_color(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().to_string(), std::string(c.message) + std::string(kShape));
  }
  for (const Case& c : {
           Case{"#-ff", "invalid digit found in string"},
           Case{"#ggg", "invalid digit found in string"},
           Case{"#ff-fff", "invalid digit found in string"},
           Case{"#\xC3\xA9" "0", "invalid unicode characters in color: r component of #rgb/#rgba for value: '#\xC3\xA9" "0'"},
           Case{"#00\xC3\xA9", "invalid unicode characters in color: b component of #rgb/#rgba for value: '#00\xC3\xA9'"},
           Case{"#fffff\xC3\xA9" "f", "invalid unicode characters in color: b component of #rrggbb/#rrggbbaa for value: '#fffff\xC3\xA9" "f'"},
           // A whole character in a component's place is a digit that is not one.
           Case{"#ffffff\xC3\xA9", "invalid digit found in string"},
           Case{"#f\xC3\xA9" "fff", "invalid unicode characters in color: r component of #rrggbb/#rrggbbaa for value: '#f\xC3\xA9" "fff'"},
       }) {
    base::Result<Rgba> parsed = parse_hex_color(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().to_string(), c.message);
  }
}

}  // namespace
}  // namespace brix
