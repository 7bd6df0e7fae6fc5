/*
 * Checks the merge steps one by one on small hand-built entries and layers, mostly through tables
 * of cases with the expected result beside the input. painted_entry supplies entries with real
 * scenes, so the change test runs the actual content hashing. The bookkeeping tests set fields on
 * a RetainedLayer directly, call one step and read the fields back; there the order of statements
 * matters, since later checks build on what earlier calls left in the layer.
 */
#include "framework/fast/layers/list_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "framework/fast/layers/tile_content_hash.h"
#include "framework/scene/scene.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

// An entry whose chunk paints `quads` quads of 10 × 10 from its origin, every one of lightness
// `lightness`.
ListItemEntry painted_entry(float x, float y, float height, int quads, float lightness = 0.5f) {
  // The quads stay 10 tall whatever `height` says, so two entries can differ in size alone. No
  // full scene is set, which makes the comparison read the chunk's operations.
  ListItemEntry entry;
  entry.device_rect = {{x, y}, {100, height}};
  auto scene = std::make_unique<Scene>();
  for (int i = 0; i < quads; ++i) {
    Quad q = testing::quad(testing::rect(x + 10.0f * static_cast<float>(i), y, 10, 10));
    // Changes neither the number of operations nor their geometry, so only the content hash can
    // tell two lightness values apart.
    q.background.solid.l = lightness;
    scene->ops.emplace_back(Primitive(q));
  }
  entry.paint_chunk.state = std::make_shared<PaintState>(std::move(scene));
  return entry;
}

// The fifth case shows that an empty range still splits a gap: {4, 4} over 2 to 6 yields {2, 4},
// moves the cursor to 4 and then yields {4, 6}.
TEST(ListMergeTest, UncoveredRangesAreTheGapsBetweenTheItems) {
  struct Case {
    std::vector<LogRange> covered;
    uint64_t from, to;
    std::vector<LogRange> gaps;
  };
  const std::vector<Case> cases = {
      {{}, 0, 10, {{0, 10}}},
      {{{2, 4}, {6, 8}}, 0, 10, {{0, 2}, {4, 6}, {8, 10}}},
      {{{6, 8}, {2, 4}}, 0, 10, {{0, 2}, {4, 6}, {8, 10}}},  // sorted first
      {{{0, 5}, {3, 10}}, 0, 10, {}},                        // overlapping items cover it all
      {{{4, 4}}, 2, 6, {{2, 4}, {4, 6}}},
      {{}, 5, 5, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_merge::uncovered_ranges(c.covered, c.from, c.to), c.gaps);
  }
}

TEST(ListMergeTest, RetainKeysDropsEveryOtherEntry) {
  ListItemMap items;
  for (uint64_t key = 0; key < 10'000; ++key) items[key];
  KeySet kept;
  for (uint64_t key = 4'000; key < 4'050; ++key) kept.insert(key);
  // A key without an entry must be ignored, not added to the map, so the expected size stays 50.
  kept.insert(20'000);
  list_merge::retain_keys(items, kept);
  // Stops the test on a wrong size, since the next lines dereference the first and last entries.
  ASSERT_EQ(items.size(), 50u);
  EXPECT_EQ(items.begin()->first, 4'000u);
  EXPECT_EQ(items.rbegin()->first, 4'049u);
  list_merge::retain_keys(items, {});
  EXPECT_TRUE(items.empty());
}

// Each case departs from `before` in one respect, so a failure points at one comparison: size for
// the taller and NaN items, operation count for the extra quad, hash for the colour, lookup for
// the missing key. The moved case shifts both items by 300 and must still count as unchanged.
TEST(ListMergeTest, VisibleItemsChangeWithTheirSizeOrContentButNotTheirPlace) {
  ListItemMap before{{1, painted_entry(0, 0, 20, 2)}, {2, painted_entry(0, 20, 20, 1)}};
  std::vector<uint64_t> visible{1, 2};
  struct Case {
    const char* change;
    ListItemMap now;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"the same", {{1, painted_entry(0, 0, 20, 2)}, {2, painted_entry(0, 20, 20, 1)}}, false},
      {"both moved", {{1, painted_entry(0, 300, 20, 2)}, {2, painted_entry(0, 320, 20, 1)}}, false},
      {"taller", {{1, painted_entry(0, 0, 21, 2)}, {2, painted_entry(0, 20, 20, 1)}}, true},
      {"one quad more", {{1, painted_entry(0, 0, 20, 3)}, {2, painted_entry(0, 20, 20, 1)}}, true},
      {"another colour", {{1, painted_entry(0, 0, 20, 2)}, {2, painted_entry(0, 20, 20, 1, 0.7f)}}, true},
      {"one gone", {{1, painted_entry(0, 0, 20, 2)}}, true},
      {"a NaN height", {{1, painted_entry(0, 0, std::nanf(""), 2)}, {2, painted_entry(0, 20, 20, 1)}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_merge::visible_items_changed(visible, c.now, before), c.changed) << c.change;
  }
  // Against nothing, any visible item is a change.
  EXPECT_TRUE(list_merge::visible_items_changed(visible, before, {}));
  // Nothing visible now and nothing kept from before: no change.
  EXPECT_FALSE(list_merge::visible_items_changed({}, before, {}));
}

TEST(ListMergeTest, TileHashesFoldEveryEntryOnATile) {
  ListItemMap items{{0, painted_entry(0, 0, 20, 1)}, {1, painted_entry(0, 600, 20, 1)}};
  // The hashes are set by hand as column, row and hash, so the expected folds can be computed
  // below without painting.
  items[0].tile_hashes = {{0, 0, 5}};
  items[1].tile_hashes = {{0, 1, 7}, {0, 0, 11}};
  // The clip reaches two columns and the first row; the entries add the second row.
  TileHashes tiles = list_merge::fold_tile_hashes({{0, 0}, {600, 100}}, items);
  // Repeats the factor from list_merge.cpp; changing it there means changing it here too.
  constexpr uint64_t k = 0xF1357AEA2E62A9C5ull;
  // A tile starts from 0, so the first fold is just the hash times the factor. Entry 0 folds 5
  // into tile {0, 0} before entry 1 folds 11, following key order.
  uint64_t first = (0 + 5) * k;
  EXPECT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles.at({0, 0}), (first + 11) * k);
  EXPECT_EQ(tiles.at({0, 1}), 7 * k);
  EXPECT_EQ(tiles.at({1, 0}), 0u);
  // No entry lies on this tile. It exists because the box around the clip and the entries spans
  // two columns and two rows.
  EXPECT_EQ(tiles.at({1, 1}), 0u);
  // A change on one tile changes only that tile's value.
  items[1].tile_hashes[0].content_hash = 8;
  TileHashes after = list_merge::fold_tile_hashes({{0, 0}, {600, 100}}, items);
  EXPECT_EQ(changed_tiles(tiles, after), (std::vector<TileCoord>{{0, 1}}));
}

// In the first case 40 / 10 = 4 beats 100 / 200 = 0.5. In the second 900 is divided by the larger
// of 200 and 300, and 3 beats an operation ratio of 1.
TEST(ListMergeTest, RepaintCostIsTheLargerRatio) {
  struct Case {
    uint64_t painted_ops, visible_ops;
    float painted_height, viewport, visible_height;
    bool keep;
    float cost;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {40, 10, 100, 200, 200, true, 4.0f},  {10, 10, 900, 200, 300, true, 3.0f},
      {10, 0, 0, 200, 200, true, 10.0f},     // no visible operations: divided by 1
      {10, 10, 100, 200, 200, false, 2.0f},  // a rebuild counts twice
      {10, 10, nan, nan, 0, true, 1.0f},     // a NaN ratio gives way to the other
      {0, 10, 0.5f, 0, 0, true, 0.5f},       // heights divided by at least 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        list_merge::repaint_cost(c.painted_ops, c.visible_ops, c.painted_height, c.viewport, c.visible_height, c.keep),
        c.cost);
  }
}

TEST(ListMergeTest, ItemDependenciesStartFromTheListsCountersAndSkipTheirOwnUpdates) {
  DependencySet list = DependencySet::empty();
  list.global_generation = 7;
  list.entity_generation = 9;
  list.updates = {12, 12, {}};
  EntityList entities = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{{3, 1}});
  // The window {15, 15} is empty and must not appear among the excluded ones.
  std::vector<LogRange> prepaint{{12, 14}, {15, 15}};
  DependencySet item = list_merge::item_dependencies(list, entities, prepaint, {16, 17});
  // Compares the shared pointers, so the item must hold the very vector it was given.
  EXPECT_EQ(item.entities, entities);
  EXPECT_EQ(item.global_generation, 7u);
  EXPECT_EQ(item.entity_generation, 9u);
  EXPECT_EQ(item.updates.epoch_bound, 12u);
  EXPECT_EQ(item.updates.excluded, (std::vector<std::pair<uint64_t, uint64_t>>{{12, 14}, {16, 17}}));
  // The set of globals is present but empty, as DependencySet::empty() supplies it; the function
  // leaves it alone.
  EXPECT_TRUE(item.globals && item.globals->empty());
}

TEST(ListMergeTest, TheListsOwnViewLeavesItsSet) {
  DependencySet set = DependencySet::empty();
  set.entities = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{{1, 1}, {2, 1}, {3, 1}});
  // This line and the next compare pointers: with no view, or one not in the set, the vector is
  // shared. The last check compares values, since removing an entity builds a new vector.
  EXPECT_EQ(list_merge::without_entity(set, std::nullopt).entities, set.entities);
  EXPECT_EQ(list_merge::without_entity(set, EntityId{9, 1}).entities, set.entities);
  EXPECT_EQ(*list_merge::without_entity(set, EntityId{2, 1}).entities, (std::vector<EntityId>{{1, 1}, {3, 1}}));
}

TEST(ListMergeTest, AnItemUsesElementStateWhenItTouchedSomeOrKeepsKeys) {
  PrepaintRange prepaint;
  PaintRange paint;
  EXPECT_FALSE(list_merge::uses_element_state(prepaint, paint, {}));
  prepaint.end.accessed_element_states = 1;
  EXPECT_TRUE(list_merge::uses_element_state(prepaint, paint, {}));
  prepaint.end.accessed_element_states = 0;
  // Only inequality of the two counters matters, so a start of 4 against an end of 0 counts as a
  // touch.
  paint.start.accessed_element_states = 4;
  EXPECT_TRUE(list_merge::uses_element_state(prepaint, paint, {}));
  // Both counters are 4 now, which leaves the single kept key as the reason for the answer.
  paint.end.accessed_element_states = 4;
  std::vector<ElementStateKey> keys(1);
  EXPECT_TRUE(list_merge::uses_element_state(prepaint, paint, keys));
}

// Entry 2 was recorded at the current translation and is passed over. Entry 3 is the first that
// differs: (-10 - -30) / 2 gives a delta of 10.
TEST(ListMergeTest, TheFramesBookkeepingFollowsTheFirstMovedEntry) {
  RetainedLayer layer(1, 0);
  layer.items[2].recorded_translation = {0, -10};
  layer.items[3].recorded_translation = {0, -30};
  layer.items[5].recorded_translation = {0, -30};
  ListLayerState state;
  state.translation = {0, -10};
  state.visible_range = {2, 6};
  state.viewport = {{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(100)}};
  // Key 1 has no entry and must not gain one; key 5 has one and gets its flag.
  state.refresh_sets.rebuild_next_frame = {1, 5};
  list_merge::record_frame(layer, state, 40, 2);
  EXPECT_EQ(layer.translation_since_paint, (Point<float>{0, 10}));
  EXPECT_EQ(layer.last_painted_frame, 40u);
  EXPECT_EQ(layer.previous_translation, (Point<float>{0, -10}));
  EXPECT_EQ(layer.visible_record, (ListVisibleRecord{40, 2, 6}));
  EXPECT_EQ(layer.replay_viewport, state.viewport);
  EXPECT_FALSE(layer.items[3].rebuild);
  EXPECT_TRUE(layer.items[5].rebuild);
  EXPECT_FALSE(layer.items.contains(1));

  // Set to a nonzero value so that the reset below shows.
  layer.added_since_rebuild = 9;
  list_merge::clear_items(layer, 41, {0, 3});
  EXPECT_TRUE(layer.items.empty());
  EXPECT_EQ(layer.added_since_rebuild, 0u);
  EXPECT_FALSE(layer.previous_translation);
  EXPECT_EQ(layer.visible_record, (ListVisibleRecord{41, 0, 3}));
}

TEST(ListMergeTest, AFlattenedLayerIsHeldOffAndAnUnchangedFrameClearsItsRepaintBit) {
  RetainedLayer layer(1, 0);
  layer.recorded_paint.emplace();
  list_merge::flatten(layer, 100);
  EXPECT_FALSE(layer.recorded_paint);
  EXPECT_EQ(layer.policy.hold_until, 160u);

  layer.policy.repaint_bits = 0b101;
  layer.policy.last_decision_frame = 7;
  // The decision was taken in frame 7, so a call for frame 8 must leave the bits alone. It comes
  // first because the matching call then clears bit 0, turning 0b101 into 0b100.
  list_merge::clear_repaint_flag(layer, 8);
  EXPECT_EQ(layer.policy.repaint_bits, 0b101);
  list_merge::clear_repaint_flag(layer, 7);
  EXPECT_EQ(layer.policy.repaint_bits, 0b100);
}

}  // namespace
}  // namespace brix
