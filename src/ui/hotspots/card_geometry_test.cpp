/*
 * Checks card placement and the strips of a shaped window with worked numbers. Most cases use a
 * box of 260 by 100, whose size is handed to place_card in device pixels, and expect the window in
 * screen coordinates but the box and point relative to that window.
 */
#include "src/ui/hotspots/card_geometry.h"

#include <gtest/gtest.h>

namespace kivora::hotspots {
namespace {

using host::win::Point;
using host::win::Rect;

TEST(CardGeometryTest, TheBoxSitsBesideItsDotWithinTheMonitor) {
  struct Case {
    const char* what;
    Point point;
    Rect monitor;
    float scale;
    CardGeometry expected;
  };
  const Rect monitor{0, 0, 1920, 1080};
  const Rect right{1920, 0, 1280, 720};
  // In the first case the dot's square starts at 500 - 14 = 486 and the box ends at 522 + 260 =
  // 782, so the window is 296 wide. On the left side the dot's square ends the window at 1815, one
  // pixel more because it counts the centre.
  const Case cases[] = {
      {"right of the dot, the title level with it",
       {500, 400},
       monitor,
       1,
       {{486, 380, 296, 100}, {36, 0, 260, 100}, {14, 20}}},
      {"left of the dot near the monitor's right edge",
       {1800, 400},
       monitor,
       1,
       {{1518, 380, 297, 100}, {0, 0, 260, 100}, {282, 20}}},
      {"pushed down from the top edge", {500, 5}, monitor, 1, {{486, 0, 296, 100}, {36, 0, 260, 100}, {14, 5}}},
      {"pushed up from the bottom edge", {500, 1079}, monitor, 1, {{486, 980, 296, 100}, {36, 0, 260, 100}, {14, 99}}},
      {"the dot on the left edge is cut in half",
       {0, 400},
       monitor,
       1,
       {{0, 380, 282, 100}, {22, 0, 260, 100}, {0, 20}}},
      {"on the second monitor", {2000, 300}, right, 1, {{1986, 280, 296, 100}, {36, 0, 260, 100}, {14, 20}}},
      {"at scale 2 the gaps double", {500, 400}, monitor, 2, {{472, 360, 328, 100}, {72, 0, 256, 100}, {28, 40}}},
  };
  for (const Case& c : cases) {
    const int32_t width = c.scale == 2 ? 256 : 260;
    const CardGeometry g = place_card(c.point, c.monitor, width, 100, c.scale);
    EXPECT_EQ(g.window, c.expected.window) << c.what;
    EXPECT_EQ(g.box, c.expected.box) << c.what;
    EXPECT_EQ(g.point, c.expected.point) << c.what;
  }
}

TEST(CardGeometryTest, ABoxWiderThanItsMonitorIsCutToIt) {
  // Neither side has room for 260 pixels, so the box is clamped to x = 0 and cut to 200; its top
  // moves from 80 up to 50.
  const CardGeometry g = place_card({100, 100}, {0, 0, 200, 150}, 260, 100, 1);
  EXPECT_EQ(g.window, (Rect{0, 50, 200, 100}));
  EXPECT_EQ(g.box, (Rect{0, 0, 200, 100}));
}

TEST(CardGeometryTest, TheDrawnRowsRoundTheBoxAndHoldTheDot) {
  const CardGeometry g = place_card({500, 400}, {0, 0, 1920, 1080}, 260, 100, 1);
  const std::vector<Rect> rows = drawn_rows(g, 1);
  ASSERT_EQ(rows.size(), 100u + 15u) << "a row for each of the box's, and the dot's";
  EXPECT_EQ(rows.front(), (Rect{42, 0, 248, 1})) << "the corner's arc in the top row";
  EXPECT_EQ(rows[50], (Rect{36, 50, 260, 1})) << "the sides between the corners";
  EXPECT_EQ(rows[99], (Rect{42, 99, 248, 1})) << "the bottom as the top";
  // The box's 100 rows come first, then the dot's from dy = -7, so the eighth dot row is the
  // centre.
  EXPECT_EQ(rows[100 + 7], (Rect{6, 20, 17, 1})) << "the dot's widest row, at its centre";
  for (const Rect& r : rows) {
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, g.window.width);
  }
}

}  // namespace
}  // namespace kivora::hotspots
