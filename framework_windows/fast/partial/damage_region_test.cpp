#include "framework_windows/fast/partial/damage_region.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace brix_windows {
namespace {

const PlanRect kDamageViewport{0, 0, 400, 300};
const PlanRect kUnclipped{-1e4f, -1e4f, 1e4f, 1e4f};

PlanItem plan_item(float x, float y, float w, float h, uint64_t hash, uint32_t order, PlanRect clip = kUnclipped) {
  PlanItem out;
  out.bounds = {x, y, x + w, y + h};
  out.clip = clip;
  out.visible = {std::max(x, clip.min_x), std::max(y, clip.min_y), std::min(x + w, clip.max_x),
                 std::min(y + h, clip.max_y)};
  out.hash = hash;
  out.order = order;
  return out;
}

PlanItem plain_item(PlanItem i) {
  i.plain_rect = true;
  return i;
}

DrawPlan plan_of_items(std::vector<PlanItem> items) { return {std::move(items)}; }

TEST(DamageRegion, IdenticalPlansChangeNothing) {
  const DrawPlan a = plan_of_items({plan_item(0, 0, 400, 300, 1, 1), plan_item(10, 10, 50, 20, 2, 2)});
  const std::optional<DamageRegion> region = DamageRegion::compute(a, a, kDamageViewport);
  ASSERT_TRUE(region);
  EXPECT_TRUE(region->rects.empty());
  EXPECT_FALSE(region->scroll);
}

TEST(DamageRegion, ChangedAndMovedItemsAreRedrawnWhereTheyWereAndAre) {
  struct Case {
    const char* what;
    DrawPlan before, after;
    std::vector<PlanRect> rects;
  };
  const Case cases[] = {
      {"a colour change",
       plan_of_items({plan_item(10, 10, 50, 20, 2, 1)}),
       plan_of_items({plan_item(10, 10, 50, 20, 3, 1)}),
       {{10, 10, 60, 30}}},
      {"moved right by 10",
       plan_of_items({plan_item(10, 10, 50, 20, 2, 1)}),
       plan_of_items({plan_item(20, 10, 50, 20, 2, 1)}),
       {{10, 10, 70, 30}}},
      {"moved far",
       plan_of_items({plan_item(10, 10, 20, 20, 2, 1)}),
       plan_of_items({plan_item(200, 10, 20, 20, 2, 1)}),
       {{10, 10, 30, 30}, {200, 10, 220, 30}}},
      {"removed",
       plan_of_items({plan_item(10, 10, 20, 20, 2, 1), plan_item(100, 100, 5, 5, 4, 2)}),
       plan_of_items({plan_item(10, 10, 20, 20, 2, 1)}),
       {{100, 100, 105, 105}}},
      // Three equal rows moved down by 30: too few votes for a scroll.
      {"three movers",
       plan_of_items(
           {plan_item(0, 0, 100, 10, 7, 1), plan_item(0, 100, 100, 10, 8, 2), plan_item(0, 200, 100, 10, 9, 3)}),
       plan_of_items(
           {plan_item(0, 30, 100, 10, 7, 1), plan_item(0, 130, 100, 10, 8, 2), plan_item(0, 230, 100, 10, 9, 3)}),
       {{0, 0, 100, 10},
        {0, 30, 100, 40},
        {0, 100, 100, 110},
        {0, 130, 100, 140},
        {0, 200, 100, 210},
        {0, 230, 100, 240}}},
  };
  for (const Case& c : cases) {
    std::optional<DamageRegion> region = DamageRegion::compute(c.before, c.after, kDamageViewport);
    ASSERT_TRUE(region) << c.what;
    EXPECT_FALSE(region->scroll) << c.what;
    auto order = [](const PlanRect& a, const PlanRect& b) {
      return a.min_y != b.min_y ? a.min_y < b.min_y : a.min_x < b.min_x;
    };
    std::vector<PlanRect> rects = region->rects, expected = c.rects;
    std::sort(rects.begin(), rects.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    EXPECT_EQ(rects, expected) << c.what;
  }
}

TEST(DamageRegion, SomeFramesAreBetterDrawnWhole) {
  struct Case {
    const char* what;
    DrawPlan before, after;
  };
  const Case cases[] = {
      {"two overlapping items swap their order",
       plan_of_items({plan_item(10, 10, 50, 50, 1, 1), plan_item(30, 30, 50, 50, 2, 2)}),
       plan_of_items({plan_item(10, 10, 50, 50, 1, 2), plan_item(30, 30, 50, 50, 2, 1)})},
      {"more than 60% changed", plan_of_items({plan_item(0, 0, 400, 200, 1, 1)}),
       plan_of_items({plan_item(0, 0, 400, 200, 2, 1)})},
      {"a fractional move beside a voted one",
       plan_of_items({plan_item(0, 0, 50, 10, 1, 1), plan_item(100, 0, 50, 10, 2, 2)}),
       plan_of_items({plan_item(0, 10, 50, 10, 1, 1), plan_item(100, 10.5f, 50, 10, 2, 2)})},
  };
  for (const Case& c : cases) EXPECT_FALSE(DamageRegion::compute(c.before, c.after, kDamageViewport)) << c.what;
}

// A list in a clipped container at (50, 50)-(250, 250), rows of 20 pixels with content of their
// own, on a plain background, scrolled up by `dy`.
DrawPlan scrolled_list(float scrolled, int first_row, int rows) {
  const PlanRect clip{50, 50, 250, 250};
  std::vector<PlanItem> items{plain_item(plan_item(0, 0, 400, 300, 1, 1))};
  for (int r = first_row; r < first_row + rows; ++r) {
    items.push_back(plan_item(50, 50 + r * 20.0f - scrolled, 200, 18, 100 + uint64_t(r), 2, clip));
  }
  return plan_of_items(std::move(items));
}

TEST(DamageRegion, AScrolledListMovesItsPixelsAndDrawsTheExposedBand) {
  // Rows 0..9 fill the container; after 10 pixels up, row 10 enters at the bottom.
  const std::optional<DamageRegion> region =
      DamageRegion::compute(scrolled_list(0, 0, 10), scrolled_list(10, 0, 11), kDamageViewport);
  ASSERT_TRUE(region);
  ASSERT_TRUE(region->scroll);
  EXPECT_EQ(region->scroll->source, (PlanRect{50, 60, 250, 250}));
  EXPECT_EQ(region->scroll->destination, (PlanRect{50, 50, 250, 240}));
  // The exposed band and the entering row (which lies inside the band and the box) merge.
  EXPECT_EQ(region->rects, (std::vector<PlanRect>{{50, 240, 250, 250}}));

  // Scrolled back down: the band at the top.
  const std::optional<DamageRegion> back =
      DamageRegion::compute(scrolled_list(10, 0, 11), scrolled_list(0, 0, 10), kDamageViewport);
  ASSERT_TRUE(back && back->scroll);
  EXPECT_EQ(back->scroll->destination, (PlanRect{50, 60, 250, 250}));
  EXPECT_EQ(back->rects.front(), (PlanRect{50, 50, 250, 60}));
}

TEST(DamageRegion, AnUnchangedRectangleAcrossTheScrollIsRepairedAtItsEdges) {
  DrawPlan before = scrolled_list(0, 0, 10), after = scrolled_list(10, 0, 11);
  // A plain bar from y 100 to 130 across the container: only |dy| bands at its edges move
  // wrongly with the copy. A rounded one is repaired over all its part inside.
  before.items.push_back(plain_item(plan_item(40, 100, 220, 30, 50, 3)));
  after.items.push_back(plain_item(plan_item(40, 100, 220, 30, 50, 3)));
  std::optional<DamageRegion> region = DamageRegion::compute(before, after, kDamageViewport);
  ASSERT_TRUE(region && region->scroll);
  // Bands [100,110) and [120,130) and where the copy moved them ([90,100) and [110,120))
  // touch: one rectangle from 90 to 130, beside the exposed band.
  std::vector<PlanRect> rects = region->rects;
  std::sort(rects.begin(), rects.end(), [](const PlanRect& a, const PlanRect& b) { return a.min_y < b.min_y; });
  EXPECT_EQ(rects, (std::vector<PlanRect>{{50, 90, 250, 130}, {50, 240, 250, 250}}));
}

TEST(DamageRegion, TheOffsetWithMostVotesWinsTheLargerOnATie) {
  // Five rows move by 8 and five by -16: -16 is picked.
  std::vector<PlanItem> before{plain_item(plan_item(0, 0, 400, 300, 1, 1))}, after{before};
  const PlanRect clip{0, 20, 400, 280};
  for (int r = 0; r < 5; ++r) {
    before.push_back(plan_item(10, 40 + r * 10.0f, 100, 8, 200 + uint64_t(r), 2, clip));
    after.push_back(plan_item(10, 48 + r * 10.0f, 100, 8, 200 + uint64_t(r), 2, clip));
    before.push_back(plan_item(200, 120 + r * 10.0f, 100, 8, 300 + uint64_t(r), 2, clip));
    after.push_back(plan_item(200, 104 + r * 10.0f, 100, 8, 300 + uint64_t(r), 2, clip));
  }
  const std::optional<DamageRegion> region =
      DamageRegion::compute(plan_of_items(before), plan_of_items(after), kDamageViewport);
  ASSERT_TRUE(region && region->scroll);
  EXPECT_EQ(region->scroll->destination.min_y - region->scroll->source.min_y, -16.0f);
}

TEST(DamageRegion, ForcedDirtyItemsNeverMatch) {
  DrawPlan before = plan_of_items({plan_item(10, 10, 20, 20, 5, 1)}), after = before;
  after.items[0].forced_dirty = true;
  const std::optional<DamageRegion> region = DamageRegion::compute(before, after, kDamageViewport);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->rects, (std::vector<PlanRect>{{10, 10, 30, 30}}));
}

}  // namespace
}  // namespace brix_windows
