#include "src/ui/widget/desktop_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kivora::ui::widget {
namespace {

TEST(WidgetPlaceTest, SavedFractionsOrTheDefaultCorner) {
  const ScreenRect work{0, 30, 1920, 1080};
  struct Case {
    int32_t width;
    int32_t height;
    std::optional<std::array<float, 2>> saved;
    float scale;
    ScreenPoint expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {660, 720, std::nullopt, 1.5f, {1920 - 36 - 660, 1080 - 36 - 720}},
      {440, 480, std::nullopt, 1, {1920 - 24 - 440, 1080 - 24 - 480}},
      {440, 480, std::array<float, 2>{0, 0}, 1, {0, 30}},
      {440, 480, std::array<float, 2>{1, 1}, 1, {1480, 600}},
      {440, 480, std::array<float, 2>{2, -1}, 1, {1480, 30}},
      {440, 480, std::array<float, 2>{0.5f, 0.25f}, 1, {740, 30 + 142}},
      {440, 480, std::array<float, 2>{nan, nan}, 1, {0, 30}},
      {2400, 480, std::array<float, 2>{0.7f, 0}, 1, {0, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widget_place(work, c.width, c.height, c.saved, c.scale), c.expected) << c.width << " at " << c.scale;
  }
}

TEST(WidgetPositionTest, FractionsOfTheFreeSpace) {
  const ScreenRect work{0, 30, 1920, 1080};
  struct Case {
    ScreenRect window;
    std::array<float, 2> expected;
  };
  const Case cases[] = {
      {{0, 30, 440, 510}, {0, 0}},    {{1480, 600, 1920, 1080}, {1, 1}}, {{740, 315, 1180, 795}, {0.5f, 0.5f}},
      {{-50, -10, 390, 470}, {0, 0}}, {{-10, 30, 2390, 510}, {0, 0}},  // as wide as the work area or wider: at or left
                                                                       // of its edge
      {{5, 30, 2405, 510}, {1, 0}},                                    // and right of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widget_position_of(work, c.window), c.expected) << c.window.left << "," << c.window.top;
  }
  // Placed again, a saved place gives the same window.
  const std::array<float, 2> saved = widget_position_of(work, {740, 315, 1180, 795});
  EXPECT_EQ(widget_place(work, 440, 480, saved, 1), (ScreenPoint{740, 315}));
}

TEST(DecideHoverTest, TheBarThenTheCard) {
  // A 440 × 480 window whose bar is 92 and whose card is 320 tall.
  const ScreenRect window{1000, 500, 1440, 980};
  struct Case {
    ScreenPoint cursor;
    bool was_hovered;
    bool has_current;
    bool reaches;
    HoverDecision expected;
  };
  const Case cases[] = {
      {{1100, 950}, false, true, true, {true, true}},    // over the bar
      {{1100, 950}, false, true, false, {false, true}},  // over the bar, behind another window
      {{1100, 950}, false, false, true, {false, true}},  // no current item: never hovered
      {{1100, 700}, false, true, true, {false, false}},  // over the card from above: click-through
      {{1100, 700}, true, true, true, {true, true}},     // hovered: the card counts
      {{1100, 600}, true, true, true, {false, false}},   // above the card
      {{1440, 950}, false, true, true, {false, false}},  // right of the window
      {{1100, 980}, false, true, true, {false, false}},  // below it
  };
  for (const Case& c : cases) {
    HoverFacts facts;
    facts.window = window;
    facts.cursor = c.cursor;
    facts.was_hovered = c.was_hovered;
    facts.has_current = c.has_current;
    EXPECT_EQ(decide_hover(facts, [&](ScreenPoint) { return c.reaches; }), c.expected)
        << c.cursor.x << "," << c.cursor.y << " hovered " << c.was_hovered;
  }
}

TEST(DecideHoverTest, ADragNeedsNoReachTest) {
  HoverFacts facts;
  facts.window = {0, 0, 440, 480};
  facts.cursor = {10, 470};
  facts.has_current = true;
  facts.dragging = true;
  int asked = 0;
  EXPECT_EQ(decide_hover(facts,
                         [&](ScreenPoint) {
                           ++asked;
                           return false;
                         }),
            (HoverDecision{true, true}));
  EXPECT_EQ(asked, 0);
}

TEST(RegionNoticeTest, TheCardOnlyWhileHovered) {
  HoverFacts facts;
  facts.window = {100, 100, 540, 580};
  facts.bottom_bar_height = 100;
  facts.widget_height = 600;  // taller than the window: cut at its top
  facts.scale_factor = 1.5f;
  const WidgetRegionNotice hovered = region_notice(true, 7, facts);
  EXPECT_EQ(hovered.bar, (ScreenRect{100, 430, 540, 580}));
  EXPECT_EQ(hovered.card, (ScreenRect{100, 100, 540, 580}));
  EXPECT_EQ(hovered.window, 7u);
  EXPECT_EQ(region_notice(false, 7, facts).card, std::nullopt);
}

}  // namespace
}  // namespace kivora::ui::widget
