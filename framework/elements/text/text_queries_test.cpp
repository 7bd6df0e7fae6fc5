/*
 * Checks the text queries against texts laid out in a test window at a fixed origin. One test
 * sends caret indices to points and back, another pins both directions to exact pixels, and the
 * last checks that a query stops the program until the layout has reached the stage it needs. The
 * pixel expectations rest on the style's metrics: letters advance 6 px and rows are 20 px high, so
 * byte 6 lands at x 10 + 6 * 6 = 46.
 */
#include "framework/elements/text/text_queries.h"

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/in_test_window.h"
#include "framework/testing/small_text_style.h"
#include "framework/testing/text_frames.h"
#include "framework/text_system/utf8.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::in_a_test_window;
using testing::laid_out_text;
using testing::small_text;

// Not zero, and different on each axis, so an answer that left out the origin or swapped the axes
// would not match.
const Point<Pixels> kOrigin{Pixels(10), Pixels(20)};

Point<Pixels> at(float x, float y) { return {Pixels(x), Pixels(y)}; }

// Every caret position of a text maps to a point and back to itself: glyph starts, the ends
// of visual lines (a wrap belongs to the line before it), line feeds and the end of the text.
TEST(TextQueriesTest, EveryIndexGoesToAPointAndBack) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<float> width;
  } cases[] = {
      {"one line", "hello world", std::nullopt},
      {"wrapped", "hello world again", 40},
      {"paragraphs with an empty one", "ab\n\ncd ef", 20},
      {"two-byte letters", "h\u00e9llo w\u00f6rld", 40},
      {"three-byte letters", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", 24},
      {"four-byte emoji", "a\U0001F600b\U0001F389c", 30},
      {"a word wider than the line", "abcdefghij", 20},
  };
  in_a_test_window([&](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      for (const Case& c : cases) {
        TextLayout layout = laid_out_text(window, c.text, c.width, kOrigin);
        ASSERT_EQ(text_len(layout), c.text.size()) << c.name;
        for (size_t i = 0; i <= c.text.size(); ++i) {
          // An index inside a multi-byte letter is no caret position: the two-byte letter of the
          // fourth case fills bytes 1 and 2, so index 2 is skipped.
          if (!is_char_boundary(c.text, i)) continue;
          std::optional<Point<Pixels>> point = position_for_index(layout, i);
          ASSERT_TRUE(point) << c.name << " at " << i;
          // Only the index is compared, because a caret at the end of a visual line has no glyph
          // under it and over_glyph would differ.
          EXPECT_EQ(index_for_position(layout, *point).index, i) << c.name << " at " << i;
        }
        // The loop includes the text's length itself, a valid caret place; one byte further must
        // give no point.
        EXPECT_FALSE(position_for_index(layout, c.text.size() + 1)) << c.name;
      }
    });
  });
}

// Unlike the round trip above, this catches an error that both directions share, since the
// expected pixels and bytes are written out.
TEST(TextQueriesTest, PointsAnswerTheGlyphUnderThemOrTheNearestCaret) {
  // "hello world again" 40 px wide: "hello " on the first line, "world " on the second,
  // "again" on the third, each 20 px high from y 20.
  struct Case {
    const char* name;
    Point<Pixels> point;
    // The rows hold bytes 0 to 5, 6 to 11 and 12 to 16. The point (20, 65) is in the third row, 10
    // px from its left, so it hits that row's second letter: 12 + 1 = 13. Points beside a row
    // answer that row's start or end, and points above or below the text answer 0 or 17.
    PositionIndex index;
  } cases[] = {
      {"above the text", at(15, 19), {false, 0}},          {"over the first glyph", at(10, 20), {true, 0}},
      {"inside the second glyph", at(21, 25), {true, 1}},  {"left of a row", at(5, 45), {false, 6}},
      {"right of a wrapped row", at(49, 45), {false, 12}}, {"right of the last row", at(45, 65), {false, 17}},
      {"over the last row", at(20, 65), {true, 13}},       {"below the text", at(20, 81), {false, 17}},
  };
  in_a_test_window([&](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      TextLayout layout = laid_out_text(window, "hello world again", 40, kOrigin);
      for (const Case& c : cases) EXPECT_EQ(index_for_position(layout, c.point), c.index) << c.name;
      // A wrap's index ends the line before it; the line feed counts one byte.
      EXPECT_EQ(position_for_index(layout, 6), at(46, 20));
      EXPECT_EQ(position_for_index(layout, 7), at(16, 40));
      TextLayout paragraphs = laid_out_text(window, "ab\ncd", std::nullopt, kOrigin);
      // The line feed is byte 2, so the second paragraph starts at byte 3, one row down at y 40.
      EXPECT_EQ(index_for_position(paragraphs, at(11, 41)), (PositionIndex{true, 3}));
      EXPECT_EQ(position_for_index(paragraphs, 3), at(10, 40));
      EXPECT_EQ(line_layouts(paragraphs).size(), 2u);
    });
  });
}

// EXPECT_DEATH runs its statement in a child process, so the test itself goes on after each stop.
TEST(TextQueriesDeathTest, QueriesBeforeMeasureOrPrepaintStop) {
  in_a_test_window([](Window& window, App&) {
    window.with_text_style(small_text(), [&] {
      TextLayout unmeasured = new_text_layout();
      EXPECT_DEATH(index_for_position(unmeasured, {}), testing::literally("measurement has not been performed"));
      EXPECT_DEATH(position_for_index(unmeasured, 0), testing::literally("measurement has not been performed"));
      EXPECT_DEATH(line_layouts(unmeasured), testing::literally("measurement has not been performed"));
      TextLayout measured = new_text_layout();
      TextMeasure measure(measured, SharedString("ab"), {}, window);
      // Measures without a prepaint, which leaves the layout between the two stages: queries that
      // need window positions must still stop, while the length and the line layouts already
      // answer.
      measure.measure_fast_text({}, {AvailableSpace::max_content(), AvailableSpace::max_content()},
                                window.text_system());
      EXPECT_DEATH(index_for_position(measured, {}), testing::literally("prepaint has not been performed"));
      EXPECT_DEATH(position_for_index(measured, 0), testing::literally("prepaint has not been performed"));
      EXPECT_EQ(text_len(measured), 2u);
      EXPECT_EQ(line_layouts(measured).size(), 1u);
    });
  });
}

}  // namespace
}  // namespace brix
