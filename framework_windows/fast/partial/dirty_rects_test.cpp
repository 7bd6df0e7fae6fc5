/*
 * Checks the merged rectangles against literal results in a window of 200 by 160 pixels. The cases
 * go from single rectangles and small merges to the two limits, more than eight left after merging
 * and more than 64 going in. Results with several rectangles are sorted before comparing, because
 * merging promises no order.
 */
#include "framework_windows/fast/partial/dirty_rects.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace brix_windows {
namespace {

const PlanRect kMergeViewport{0, 0, 200, 160};

// Sorts by top edge, then by left edge, which gives rectangles that do not touch one fixed order.
std::vector<PlanRect> rows_first(std::vector<PlanRect> rects) {
  std::sort(rects.begin(), rects.end(), [](const PlanRect& a, const PlanRect& b) {
    return a.min_y != b.min_y ? a.min_y < b.min_y : a.min_x < b.min_x;
  });
  return rects;
}

TEST(DirtyRects, AreSnappedOutwardCutToTheWindowAndMergedWhereTheyTouch) {
  struct Case {
    const char* what;
    std::vector<PlanRect> in;
    std::vector<PlanRect> out;
  };
  const Case cases[] = {
      {"snapped outward", {{0.2f, 0.2f, 10.5f, 10.5f}}, {{0, 0, 11, 11}}},
      {"outside the window", {{300, 10, 320, 20}}, {}},
      {"half outside", {{190, -5, 230, 10}}, {{190, 0, 200, 10}}},
      {"sharing an edge", {{0, 0, 10, 10}, {10, 0, 20, 5}}, {{0, 0, 20, 10}}},
      {"a pixel apart", {{0, 0, 10, 10}, {11, 0, 20, 5}}, {{0, 0, 10, 10}, {11, 0, 20, 5}}},
      {"a merge that reaches a third", {{0, 0, 10, 10}, {50, 0, 60, 10}, {5, 5, 55, 6}}, {{0, 0, 60, 10}}},
      {"empty ones dropped", {{5, 5, 5, 9}, {3, 3, 4, 4}}, {{3, 3, 4, 4}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_first(merge_dirty_rects(c.in, kMergeViewport)), rows_first(c.out)) << c.what;
  }
}

TEST(DirtyRects, NineApartBecomeTheirBoundingBoxEightStay) {
  std::vector<PlanRect> rects;
  // Squares of 5 pixels stepped by 20 across and 15 down, so none touch and all eight survive.
  for (int i = 0; i < 8; ++i) rects.push_back({i * 20.0f, i * 15.0f, i * 20.0f + 5, i * 15.0f + 5});
  EXPECT_EQ(merge_dirty_rects(rects, kMergeViewport).size(), 8u);
  // The ninth also stands alone, which passes the limit of eight and leaves the box from (0, 0) to
  // (195, 155).
  rects.push_back({190, 150, 195, 155});
  EXPECT_EQ(merge_dirty_rects(rects, kMergeViewport), (std::vector<PlanRect>{{0, 0, 195, 155}}));
}

TEST(DirtyRects, MoreThanSixtyFourAreGatheredInBandsFirst) {
  // 65 dots in a 160-pixel window: bands of 10 pixels, one union per band. The 13 bands lie a
  // pixel apart, more than eight: their box is drawn.
  std::vector<PlanRect> rects;
  // The x positions wrap at 190: dot 63 starts at 189 and ends at 190, the box's right edge, while
  // dot 64 starts again at 2 and ends at y 130, its bottom.
  for (int i = 0; i < 65; ++i)
    rects.push_back({float(i * 3 % 190), float(i * 2 + 1), float(i * 3 % 190 + 1), float(i * 2 + 2)});
  const std::vector<PlanRect> merged = merge_dirty_rects(rects, kMergeViewport);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0], (PlanRect{0, 1, 190, 130}));

  // Two bands far apart stay two.
  rects.clear();
  // The two rows hold 80 dots, enough for banding. Their tops, 2 and 122, fall in bands 0 and 12,
  // and each row spans x from 0 to 39 * 4 + 1 = 157.
  for (int i = 0; i < 40; ++i) rects.push_back({float(i * 4), 2, float(i * 4 + 1), 3});
  for (int i = 0; i < 40; ++i) rects.push_back({float(i * 4), 122, float(i * 4 + 1), 123});
  EXPECT_EQ(rows_first(merge_dirty_rects(rects, kMergeViewport)),
            (std::vector<PlanRect>{{0, 2, 157, 3}, {0, 122, 157, 123}}));
}

TEST(DirtyRects, AreaSumSkipsEmptyRectangles) {
  // The rectangle without width adds nothing: 100 + 0 + 6 = 106.
  EXPECT_EQ(rect_area_sum({{0, 0, 10, 10}, {5, 5, 5, 20}, {0, 0, 2, 3}}), 106.0f);
  EXPECT_EQ(rect_area_sum({}), 0.0f);
}

}  // namespace
}  // namespace brix_windows
