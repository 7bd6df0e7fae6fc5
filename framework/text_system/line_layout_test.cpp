/*
 * Checks how a laid-out line maps an x position to a byte index, and what the headless platform
 * shapes. The hit tests run on small layouts built by hand, so their expected values depend only
 * on the glyph positions and the line width.
 */
#include "framework/text_system/line_layout.h"

#include <gtest/gtest.h>

#include "framework/text_system/platform_text_system.h"

namespace brix {
namespace {

// Glyphs at x 0, 10 and 20 for the bytes 0, 1 and 2.
LineLayout three_glyphs() {
  LineLayout layout = LineLayout::empty(Pixels(16));
  layout.width = Pixels(30);
  layout.len = 3;
  ShapedRun& run = layout.runs.emplace_back();
  for (size_t i = 0; i < 3; ++i) run.glyphs.push_back({{Pixels(10.0f * i), Pixels(0)}, i, 1, false});
  return layout;
}

TEST(LineLayoutTest, IndexForXFindsTheGlyphUnderX) {
  LineLayout layout = three_glyphs();
  // The right edge is exclusive: 30 is the line's width and hits nothing, while 29.99 still hits
  // the last glyph. Left of the line, the first glyph answers.
  EXPECT_EQ(layout.index_for_x(Pixels(30)), std::nullopt);
  EXPECT_EQ(layout.index_for_x(Pixels(29.99f)), 2u);
  EXPECT_EQ(layout.index_for_x(Pixels(10)), 1u);
  EXPECT_EQ(layout.index_for_x(Pixels(-4)), 0u);
  EXPECT_EQ(layout.index_for_x(Pixels(std::nanf(""))), std::nullopt);
}

TEST(LineLayoutTest, ClosestIndexForXPrefersTheEarlierGlyphOnATie) {
  LineLayout layout = three_glyphs();
  struct Case {
    float x;
    size_t index;
  };
  // Between two glyph starts the nearer one wins, and 5 is a tie that goes to 0. Past the last
  // glyph's start at 20 the answer is the text length, 3, so 21 and 25 agree.
  for (const Case& c : {Case{4, 0}, Case{5, 0}, Case{6, 1}, Case{21, 3}, Case{25, 3}, Case{-3, 0}}) {
    EXPECT_EQ(layout.closest_index_for_x(Pixels(c.x)), c.index) << c.x;
  }
  // A layout of one byte is split at half its width: 5 of 10 still gives 0, and 5.1 gives 1.
  LineLayout one = LineLayout::empty(Pixels(16));
  one.width = Pixels(10);
  one.len = 1;
  one.runs.push_back({FontId{0}, {{{Pixels(0), Pixels(0)}, 0, 1, false}}});
  EXPECT_EQ(one.closest_index_for_x(Pixels(5)), 0u);
  EXPECT_EQ(one.closest_index_for_x(Pixels(5.1f)), 1u);
}

TEST(HeadlessTextSystemTest, ShapesEveryCharacterAsOneFixedWidthGlyph) {
  HeadlessTextSystem platform;
  FontRun run{8, FontId{0}};
  // "a", "é" (2 bytes), "😀" (4 bytes), "b"
  LineLayout layout = platform.layout_line(
      "a\xC3\xA9\xF0\x9F\x98\x80"
      "b",
      Pixels(10), std::span(&run, 1));
  ASSERT_EQ(layout.runs.size(), 1u);
  const auto& glyphs = layout.runs[0].glyphs;
  ASSERT_EQ(glyphs.size(), 4u);
  // Indices are byte offsets, so after the one-byte "a" and the two-byte "é" the emoji starts at
  // 3.
  EXPECT_EQ(glyphs[1].index, 1u);
  EXPECT_EQ(glyphs[2].index, 3u);
  EXPECT_TRUE(glyphs[2].is_emoji);
  EXPECT_EQ(glyphs[2].id, 2u);
  EXPECT_FLOAT_EQ(glyphs[3].position.x.value, 24);
  EXPECT_FLOAT_EQ(layout.width.value, 30);
  EXPECT_FLOAT_EQ(layout.ascent.value, 10.25f);
  EXPECT_FLOAT_EQ(layout.descent.value, 2.75f);
  EXPECT_EQ(layout.len, 8u);

  // Without runs nothing is shaped: the length is 0 although the text has three bytes, and only
  // the font size is kept.
  LineLayout nothing = platform.layout_line("abc", Pixels(13), {});
  EXPECT_EQ(nothing.font_size, Pixels(13));
  EXPECT_TRUE(nothing.runs.empty());
  EXPECT_EQ(nothing.len, 0u);
  EXPECT_EQ(nothing.width, Pixels(0));
  EXPECT_EQ(nothing.ascent, Pixels(0));
  EXPECT_EQ(nothing.descent, Pixels(0));
}

}  // namespace
}  // namespace brix
