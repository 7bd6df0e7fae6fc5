/*
 * Checks the strip's arithmetic on plain numbers, with no window or view. Floats are compared
 * exactly, which works because the expected values come out whole.
 */
#include "src/ui/widget/widget_motion.h"

#include <gtest/gtest.h>

namespace kivora::ui::widget {
namespace {

TEST(DotsScrollTest, BringsTheCurrentDotIntoViewOncePerChange) {
  struct Case {
    float scroll;
    int32_t current;
    int32_t last;
    bool hovered;
    size_t items;
    float expected;
  };
  const Case cases[] = {
      {0, 25, -1, false, 26, 16},   // 25 × 16 + 16 − 400
      {16, 0, 25, false, 26, 0},    // back to the start
      {16, 10, 25, false, 26, 16},  // already in view
      {0, 25, -1, true, 26, 0},     // the pointer is over the strip
      {0, 25, 25, false, 26, 0},    // no change, no scroll
      {40, -1, 3, false, 30, 40},   // no current item
      {300, 3, 3, false, 26, 16},   // the list shrank: clamped
      {0, 24, -1, false, 25, 0},    // 25 dots fit
  };
  for (const Case& c : cases) {
    int32_t last = c.last;
    EXPECT_EQ(follow_current_dot(c.scroll, c.current, last, c.hovered, c.items), c.expected)
        << c.current << " from " << c.last;
    // Holds for every row, so the index is taken over even when the strip is hovered or the index
    // is −1.
    EXPECT_EQ(last, c.current);
  }
}

TEST(DotsScrollTest, MaximumScroll) {
  EXPECT_EQ(max_dots_scroll(0), 0);
  EXPECT_EQ(max_dots_scroll(25), 0);
  EXPECT_EQ(max_dots_scroll(26), 16);
}

TEST(PreviewLeftTest, StaysInsideTheWindow) {
  EXPECT_EQ(preview_left(0, 0), 14);      // 20 + 8 − 118 = −90
  EXPECT_EQ(preview_left(12, 0), 102);    // 12.5 × 16 + 20 − 118
  // 60.5 × 16 + 20 − 560 − 118 = 310, past the right limit.
  EXPECT_EQ(preview_left(60, 560), 190);  // the far end of a long strip
}

TEST(ScrollThumbTest, WidthAndPlace) {
  EXPECT_FALSE(dots_scroll_thumb(25, 0));
  const std::optional<ScrollThumb> half = dots_scroll_thumb(50, 200);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width, 200);  // 400 × 400 / 800
  EXPECT_EQ(half->left, 100);   // 200 / 400 × (400 − 200)
  // 1000 dots are 16000 pixels wide: 400 × 400 / 16000 = 10, below the least width of 24.
  const std::optional<ScrollThumb> long_strip = dots_scroll_thumb(1000, 0);
  ASSERT_TRUE(long_strip);
  EXPECT_EQ(long_strip->width, 24);
}

TEST(WheelTest, VerticalTurnsScrollTheStrip) {
  struct Case {
    float scroll;
    WheelTurn turn;
    float expected;
  };
  // Lines count 32 pixels: −3 takes 0 to 96, and −30 would reach 960 but stops at the maximum of
  // 160. A y of 0.005 lines or 0.05 pixels is small enough for x to be used.
  const Case cases[] = {
      {0, {0, -3, true}, 96},       {200, {0, 3, true}, 104},  {50, {0, 3, true}, 0},        {0, {0, -30, true}, 160},
      {10, {-2, 0.005f, true}, 74}, {10, {0, -12, false}, 22}, {10, {-5, 0.05f, false}, 15},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll_after_wheel(c.scroll, c.turn, 160), c.expected) << c.turn.y;
}

}  // namespace
}  // namespace kivora::ui::widget
