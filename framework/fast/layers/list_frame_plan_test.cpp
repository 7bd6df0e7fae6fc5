#include "framework/fast/layers/list_frame_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace brix {
namespace {

using list_frame_plan::ItemSizes;
using list_frame_plan::PaintInput;
using list_frame_plan::PaintPlan;
using list_frame_plan::Walk;
using list_frame_plan::WalkInput;

constexpr float kPlanItemHeight = 20;
const Bounds<Pixels> kPlanViewport{{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(100)}};

// Entries for items [first, end), painted at translation 0, scale 1.
ListItemMap plan_entries(uint64_t first, uint64_t end) {
  ListItemMap items;
  for (uint64_t i = first; i < end; ++i)
    items[i].device_rect = {{0, kPlanItemHeight * static_cast<float>(i)}, {100, kPlanItemHeight}};
  return items;
}

// Every item 20 tall, except those in `tall` (30); the ones in `built` were rendered.
ItemSizes plan_sizes(std::set<uint64_t> tall = {}, std::set<uint64_t> built = {}) {
  return {[tall](uint64_t i) { return tall.contains(i) ? 30.0f : kPlanItemHeight; },
          [built](uint64_t i) { return built.contains(i); },
          [](uint64_t) -> std::optional<float> { return std::nullopt; }};
}

WalkInput plan_input(const ListItemMap& items, float anchor_y, bool keep = true) {
  return {items, {2, {Pixels(0), Pixels(anchor_y)}}, 100, keep, Point<float>{0, 0}, kPlanViewport, kPlanViewport, true,
          1};
}

PaintPlan plan_paint_of(const ListItemMap& items, const Walk& walk, uint64_t added = 0) {
  KeySet reusable;
  for (const auto& item : items) reusable.insert(item.first);
  std::vector<uint64_t> laid_out{2, 3, 4, 5, 6, 7};
  return list_frame_plan::plan_paint({items, walk, reusable, {}, laid_out, added, 0, 100, kPlanViewport, 1});
}

TEST(ListFramePlanTest, AWholePixelScrollKeepsTheEntriesAndPaintsOnlyWhatCameIn) {
  ListItemMap items = plan_entries(0, 10);
  ItemSizes s = plan_sizes();
  // Scrolled 43 pixels: item 2 lies at -3 where its entry lies at 40.
  Walk walk = list_frame_plan::walk_items(plan_input(items, -3), s);
  EXPECT_TRUE(walk.keep);
  EXPECT_EQ(walk.translation, (Point<float>{0, -43}));
  EXPECT_EQ(walk.retained_keys, (KeyRange{0, 10}));
  // Moving up: three quarters of 75 ahead (items 8 and 9 are free, 10 and 11 fit), a quarter behind.
  EXPECT_EQ(walk.prepared, (KeyRange{0, 12}));
  EXPECT_EQ(walk.visible, (KeyRange{2, 8}));
  EXPECT_EQ(walk.planned.at(0).top, -43);

  PaintPlan plan = plan_paint_of(items, walk);
  EXPECT_TRUE(plan.keep);
  EXPECT_EQ(plan.to_paint, (std::vector<KeyRange>{{2, 8}, {10, 12}}));
  EXPECT_EQ(plan.kept_keys, (std::vector<uint64_t>{0, 1, 8, 9}));
  EXPECT_EQ(plan.retained, (KeyRange{0, 12}));
  EXPECT_EQ(plan.item_bounds.at(10), (Bounds<Pixels>{{Pixels(0), Pixels(157)}, {Pixels(100), Pixels(20)}}));
  EXPECT_EQ(plan.region.origin.y, Pixels(-43));
  EXPECT_EQ(plan.region.size.height, Pixels(43 + 197));
}

TEST(ListFramePlanTest, TheEntriesAreRebuiltWhenTheyNoLongerFit) {
  ListItemMap items = plan_entries(0, 10);
  struct Case {
    const char* why;
    float anchor_y;
    uint64_t added;
    bool moved_entry;
    bool walk_keeps;
    KeyRange prepared;
  };
  const std::vector<Case> cases = {
      // Off a whole pixel: nothing prepared past the view, the layer being recorded already.
      {"a fraction of a pixel", -3.4f, 0, false, false, {2, 8}},
      {"too many additions", -3, 49, false, true, {0, 12}},
      {"an entry out of place", -3, 0, true, true, {2, 8}},
  };
  for (const Case& c : cases) {
    ListItemMap kept = items;
    if (c.moved_entry) kept[8].device_rect.origin.y += 5;
    ItemSizes s = plan_sizes();
    Walk walk = list_frame_plan::walk_items(plan_input(kept, c.anchor_y), s);
    EXPECT_EQ(walk.keep, c.walk_keeps) << c.why;
    PaintPlan plan = plan_paint_of(kept, walk, c.added);
    EXPECT_FALSE(plan.keep) << c.why;
    EXPECT_EQ(plan.translation, (Point<float>{0, 0})) << c.why;
    EXPECT_TRUE(plan.kept_keys.empty()) << c.why;
    EXPECT_EQ(plan.prepared, c.prepared) << c.why;
    EXPECT_EQ(plan.to_paint, (std::vector<KeyRange>{c.prepared})) << c.why;
  }
}

TEST(ListFramePlanTest, TheExtensionStopsWhereTheBudgetEnds) {
  ListItemMap items = plan_entries(0, 10);
  // Items 10 and 11 are 30 tall: 26.25 of the budget is left for item 11, so it is taken only
  // when it was built already, and the walk ends after it.
  ItemSizes plain = plan_sizes({10, 11});
  EXPECT_EQ(list_frame_plan::walk_items(plan_input(items, -3), plain).prepared, (KeyRange{0, 11}));
  ItemSizes built = plan_sizes({10, 11}, {11});
  EXPECT_EQ(list_frame_plan::walk_items(plan_input(items, -3), built).prepared, (KeyRange{0, 12}));
  // Without kept entries both sides get two viewports when nothing was recorded yet.
  WalkInput fresh = plan_input({}, 0, false);
  fresh.has_recorded_paint = false;
  ItemSizes s = plan_sizes();
  Walk walk = list_frame_plan::walk_items(fresh, s);
  EXPECT_EQ(walk.prepared, (KeyRange{0, 17})) << "items 2 to 16 below, 0 and 1 above";
  EXPECT_EQ(walk.visible, (KeyRange{2, 7}));
}

}  // namespace
}  // namespace brix
