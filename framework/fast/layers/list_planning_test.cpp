/*
 * Tests the planning rules on entries that carry only a device rectangle, with heights fed in
 * through small callbacks. Most tests are tables that pair an input with its expected plan, chosen
 * at the edges of a threshold or tolerance. The last one goes further: it builds a long
 * ListEntries tree, records entries from the positions the tree reports, then splices the tree and
 * checks which recorded positions still hold.
 */
#include "framework/fast/layers/list_planning.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/elements/list/list_entry.h"

namespace brix {
namespace {

using list_planning::ExtensionBudgets;
using list_planning::ItemHeight;
using list_planning::PlannedItem;
using list_planning::PlannedPositions;
using list_planning::ScrollDirection;

// The width is fixed at 100, as these tests depend on tops and heights.
ListItemEntry planning_entry_at(float y, float height, float x = 0) {
  ListItemEntry entry;
  entry.device_rect = {{x, y}, {100, height}};
  return entry;
}

// With no height known, the height check in kept_translation cannot reject anything, which leaves
// the other rules to be tested alone.
ItemHeight planning_unknown_heights() {
  return [](uint64_t) -> std::optional<float> { return std::nullopt; };
}

// The closure owns the vector, so the callback can outlive the call. An index past the end is
// unknown, just like an empty slot.
ItemHeight planning_heights_of(std::vector<std::optional<float>> heights) {
  return [heights = std::move(heights)](uint64_t index) -> std::optional<float> {
    return index < heights.size() ? heights[index] : std::nullopt;
  };
}

// Covers both sides of the threshold. In the fourth case the empty range at 3 takes in key 7 and
// becomes {3, 8}, keeping its own start.
TEST(ListPlanningTest, WidenRangeTakesInAFewKeysOutsideIt) {
  struct Case {
    KeySet keys;
    KeyRange range;
    KeyRange widened;
  };
  const std::vector<Case> cases = {
      {{10, 11, 50}, {0, 40}, {0, 51}},  // one key outside, threshold 10
      {{10, 11, 50}, {0, 3}, {0, 3}},    // threshold 1, three outside
      {{}, {5, 9}, {5, 9}},              // nothing to take in
      {{7}, {3, 3}, {3, 8}},             // an empty range takes one key
      {{0, 9}, {3, 5}, {3, 5}},          // two outside a range of 2: threshold 1
      {{2, 3}, {3, 5}, {2, 5}},          // one outside, threshold 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_planning::widen_range(c.keys, c.range), c.widened) << c.range.start << ".." << c.range.end;
  }
}

TEST(ListPlanningTest, MissingRangesAreTheRunsNotInTheSet) {
  EXPECT_EQ(list_planning::missing_ranges({5, 12}, {6, 7, 10}), (std::vector<KeyRange>{{5, 6}, {8, 10}, {11, 12}}));
  EXPECT_EQ(list_planning::missing_ranges({5, 12}, {}), (std::vector<KeyRange>{{5, 12}}));
  // Keys 1 and 40 lie outside the range and must neither add a run nor stretch one.
  EXPECT_EQ(list_planning::missing_ranges({5, 8}, {1, 5, 6, 7, 40}), (std::vector<KeyRange>{}));
  EXPECT_EQ(list_planning::missing_ranges({0, 0}, {}), (std::vector<KeyRange>{}));
}

TEST(ListPlanningTest, KeptEntriesMoveOnlyByWholeDevicePixels) {
  // Consecutive items 40 device pixels tall, so the second starts at 140.
  ListItemMap items{{4, planning_entry_at(100, 40)}, {5, planning_entry_at(140, 40)}};
  ItemHeight none = planning_unknown_heights();
  struct Case {
    float anchor_y;  // logical, at scale 2; the entry lies at device 100
    std::optional<float> translation_y;
  };
  const std::vector<Case> cases = {
      {68.5f, 37},            // 37 device pixels
      {68.7f, std::nullopt},  // 37.4 device pixels
      {40, -20},
      {50, 0},
  };
  for (const Case& c : cases) {
    // An item count of 10 lies beyond the last entry, 5, and heights are unknown, so only the
    // whole-pixel rule can turn a case down.
    std::optional<Point<float>> t =
        list_planning::kept_translation(items, {4, {Pixels(0), Pixels(c.anchor_y)}}, 10, none, 2);
    // Stops before the value is read if one side has a translation and the other has none.
    ASSERT_EQ(t.has_value(), c.translation_y.has_value()) << c.anchor_y;
    if (t) {
      EXPECT_EQ(t->y, *c.translation_y);
    }
  }
}

TEST(ListPlanningTest, KeptEntriesAreRebuiltWhenTheirItemsChanged) {
  ListItemMap items{{4, planning_entry_at(100, 40)}, {5, planning_entry_at(140, 40)}};
  // At scale 2 the anchor's 50 falls on the entry's 100, a translation of 0, so each refusal below
  // comes from the one thing that was changed.
  ListAnchor anchor{4, {Pixels(0), Pixels(50)}};
  ItemHeight none = planning_unknown_heights();
  // Six items have indexes up to 5, the last entry's, so this is the smallest count that passes.
  EXPECT_TRUE(list_planning::kept_translation(items, anchor, 6, none, 2));
  // The item count dropped to the largest entry's index.
  EXPECT_FALSE(list_planning::kept_translation(items, anchor, 5, none, 2));
  // No entry for the anchor.
  EXPECT_FALSE(list_planning::kept_translation(items, {3, anchor.origin}, 6, none, 2));
  // Item 5 measured 0.02 device pixels taller than its entry; 0.005 passes.
  ItemHeight taller = planning_heights_of({{}, {}, {}, {}, {}, 20.01f});
  // 20.01 * 2 is 40.02 against an entry of 40, above the tolerance of a hundredth.
  EXPECT_EQ(list_planning::find_height_change(items, taller, 2), 5u);
  EXPECT_FALSE(list_planning::kept_translation(items, anchor, 6, taller, 2));
  ItemHeight close = planning_heights_of({{}, {}, {}, {}, {}, 20.0025f});
  // 20.0025 * 2 is 40.005, within the tolerance.
  EXPECT_EQ(list_planning::find_height_change(items, close, 2), std::nullopt);
}

// With 50 new the budget is 100, shared 50/50 or 75/25. With 400 new it would be negative and is
// held at 0. A rebuild ignores both the viewport and the new height and gets the overscan of 400
// on each side.
TEST(ListPlanningTest, BudgetsLeanTowardWhereTheContentMoved) {
  struct Case {
    bool keep;
    ScrollDirection direction;
    float new_height;
    ExtensionBudgets budgets;
  };
  // Viewport 200: B = 150 - new height.
  const std::vector<Case> cases = {
      {true, ScrollDirection::Still, 50, {50, 50}}, {true, ScrollDirection::Up, 50, {75, 25}},
      {true, ScrollDirection::Down, 50, {25, 75}},  {true, ScrollDirection::Up, 400, {0, 0}},
      {false, ScrollDirection::Up, 50, {400, 400}},
  };
  for (const Case& c : cases) {
    ExtensionBudgets b = list_planning::extension_budgets(c.keep, c.direction, 200, c.new_height, 400);
    EXPECT_EQ(b.forward, c.budgets.forward);
    EXPECT_EQ(b.backward, c.budgets.backward);
  }
  // A falling y means the content moved up, so later items come into view.
  EXPECT_EQ(list_planning::scroll_direction(Point<float>{0, 10}, {0, 4}), ScrollDirection::Up);
  EXPECT_EQ(list_planning::scroll_direction(Point<float>{0, 10}, {0, 14}), ScrollDirection::Down);
  EXPECT_EQ(list_planning::scroll_direction(Point<float>{0, 10}, {0, 10}), ScrollDirection::Still);
  EXPECT_EQ(list_planning::scroll_direction(std::nullopt, {0, 10}), ScrollDirection::Still);
}

TEST(ListPlanningTest, HeightsBetweenItemsPlaceLaidOutItemsFromTheAnchor) {
  ItemHeight heights = planning_heights_of({10, 20, 30, std::nullopt, 50});
  // Adds items 0 to 2: 100 + 10 + 20 + 30.
  EXPECT_EQ(list_planning::height_between(0, 3, 100, heights), 160);
  // Subtracts items 2 and 1: 100 - 30 - 20.
  EXPECT_EQ(list_planning::height_between(3, 1, 100, heights), 50);
  EXPECT_EQ(list_planning::height_between(2, 2, 7, heights), 7);
  // Item 2 is known, but item 3 is not, and a partial sum must not be returned.
  EXPECT_EQ(list_planning::height_between(2, 5, 0, heights), std::nullopt);
  // Going backward, item 4 is subtracted first and the walk then fails at item 3.
  EXPECT_EQ(list_planning::height_between(5, 3, 0, heights), std::nullopt);
}

TEST(ListPlanningTest, ItemBoundsComeFromThePlan) {
  PlannedPositions planned{{3, {10, 20}}, {4, {30, 25}}, {9, {0, 5}}};
  // Both ends are exclusive: items 3, 4 and 9, hence three bounds. All of them share the x and
  // width passed in.
  std::vector<KeyRange> ranges{{3, 5}, {9, 10}};
  auto bounds = list_planning::collect_item_bounds(ranges, 4, 90, planned);
  ASSERT_EQ(bounds.size(), 3u);
  EXPECT_EQ(bounds.at(4), (Bounds<Pixels>{{Pixels(4), Pixels(30)}, {Pixels(90), Pixels(25)}}));
  std::vector<KeyRange> unplanned{{5, 6}};
  // Item 5 is not in the plan, so the process must end with this message; changing the text in
  // collect_item_bounds breaks this check.
  EXPECT_DEATH(list_planning::collect_item_bounds(unplanned, 0, 0, planned), "no entry found for key");
}

TEST(ListPlanningTest, ItemHeightsFallBackOnTheKeptEntries) {
  ListItemMap items{{2, planning_entry_at(0, 30)}};
  // The measured height wins although the entry, 30 device pixels at scale 2, would answer 15.
  EXPECT_EQ(list_planning::item_height(12.0f, items, 2, 2), 12.0f);
  EXPECT_EQ(list_planning::item_height(std::nullopt, items, 2, 2), 15.0f);
  EXPECT_EQ(list_planning::item_height(std::nullopt, items, 3, 2), std::nullopt);
}

// Entries recorded over a long list stay where the list's sum tree places their items until
// a splice above them moves them; a splice below leaves them be.
TEST(ListPlanningTest, SplicesOfALongListMoveTheEntriesBelowThem) {
  constexpr uint64_t kCount = 10'000;
  // Whole logical heights times 1.5 fall on halves, which a float holds exactly even at tops near
  // 172,500, so rounding does not blur the comparisons.
  constexpr float kScale = 1.5f;
  std::vector<ListEntry> sized;
  for (uint64_t i = 0; i < kCount; ++i) {
    // Heights cycle from 20 to 26. Items 7 and 14, spliced below, are both 20 tall.
    sized.push_back(ListEntry::measured({Pixels(100), Pixels(20.0f + static_cast<float>(i % 7))}));
  }
  ListEntries entries = ListEntries::from_items(std::move(sized));
  auto plan = [](const ListEntries& tree, KeyRange range) {
    PlannedPositions planned;
    for (uint64_t i = range.start; i < range.end; ++i) {
      // The top is the summed height of the items before this one. Reading the known size relies
      // on the entries having been built as measured.
      planned[i] = {tree.summary_before(i).height, tree.item(i)->known_size()->height.value};
    }
    return planned;
  };
  const KeyRange kept{5'000, 5'040};
  ListItemMap items;
  KeySet keys;
  for (auto [index, item] : plan(entries, kept)) {
    // Plans are logical and entries are in device pixels, so both top and height are scaled.
    items[index] = planning_entry_at(item.top * kScale, item.height * kScale);
    keys.insert(index);
  }
  // The baseline: without a splice and with no translation, the entries match the plan they came
  // from.
  EXPECT_TRUE(list_planning::positions_match(items, keys, kept, plan(entries, kept), 0, kScale));

  auto inserted = [](uint64_t n, float height) {
    return std::vector<ListEntry>(n, ListEntry::measured({Pixels(100), Pixels(height)}));
  };
  struct Case {
    const char* splice;
    ListEntries tree;
    bool still_match;
  };
  // Entries are matched by index, not by identity. After three inserts of 20 at 100, index 5,000
  // is the former item 4,997, so its top shifts by 60 - (26 + 20 + 21) = -7 logical pixels and no
  // longer matches.
  const std::vector<Case> cases = {
      {"three inserted above", entries.splice(100, 100, inserted(3, 20)), false},
      {"one removed above", entries.splice(7, 8, {}), false},
      {"replaced above by one as tall", entries.splice(14, 15, inserted(1, 20)), true},
      {"inserted below", entries.splice(9'000, 9'000, inserted(50, 33)), true},
      {"removed below", entries.splice(6'000, 9'999, {}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_planning::positions_match(items, keys, kept, plan(c.tree, kept), 0, kScale), c.still_match)
        << c.splice;
  }
  // An entry outside the set or the range is not checked. Item 14, 20 tall, grew to 40.
  ListEntries moved = entries.splice(14, 15, inserted(1, 40));
  EXPECT_TRUE(list_planning::positions_match(items, {}, kept, plan(moved, kept), 0, kScale));
  // No entry has an index from 0 to 9, so nothing is compared and the answer is true.
  EXPECT_TRUE(list_planning::positions_match(items, keys, {0, 10}, plan(moved, kept), 0, kScale));
  // Moved by a whole translation it matches again.
  EXPECT_TRUE(list_planning::positions_match(items, keys, kept, plan(moved, kept), 20 * kScale, kScale));
  // A plan lacking a kept item fails.
  EXPECT_FALSE(list_planning::positions_match(items, keys, kept, plan(entries, {5'000, 5'039}), 0, kScale));
}

}  // namespace
}  // namespace brix
