/*
 * Feeds hand-made painted frames through the merge and checks the item map, the dirty tiles and
 * the cost that come out. PaintedFrame gathers operations, paints and bounds in step, frame_state
 * turns them into the list's state, and merge supplies the window's side. Successive merges into
 * one layer stand for successive frames, so later expectations depend on the earlier calls. The
 * scale stays at its default of 1, which makes logical and device pixels equal.
 */
#include "framework/fast/layers/list_item_merge.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

// Items of 20 at y = 20 k, each painting one quad; item 30 lies on the second tile row.
struct PaintedFrame {
  std::vector<SceneOp> operations;
  std::vector<ListItemPaint> paints;
  std::map<uint64_t, Bounds<Pixels>> bounds;

  // Lightness changes the quad's content but not its place, so a repaint can alter a tile's hash
  // without moving anything.
  void paint(uint64_t key, float lightness = 0.5f) {
    float y = 20.0f * static_cast<float>(key);
    Quad q = testing::quad(testing::rect(0, y, 100, 20));
    q.background.solid.l = lightness;
    ListItemPaint item;
    item.key = key;
    // The range is taken before the operation is appended, so it covers exactly the one about to
    // be added.
    item.operations = {operations.size(), operations.size() + 1};
    operations.emplace_back(Primitive(q));
    paints.push_back(item);
    bounds[key] = {{Pixels(0), Pixels(y)}, {Pixels(100), Pixels(20)}};
  }
};

ListLayerState frame_state(const PaintedFrame& painted, bool keep, std::vector<uint64_t> kept = {}) {
  ListLayerState state;
  state.owner = 5;
  state.keep = keep;
  state.kept_keys = std::move(kept);
  // Only painted items have bounds here; kept ones are known by their keys alone.
  state.item_bounds = painted.bounds;
  // Forty items of 20 fill the viewport's 800, so all the keys used in these tests count as
  // visible.
  state.visible_range = {0, 40};
  state.viewport = {{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(800)}};
  state.list_dependencies = DependencySet::empty();
  return state;
}

// The capture views the painted frame's operations, which must outlive the call; the state is a
// copy, so one merge cannot affect the next. The backdrop is the same each time and never makes
// tiles dirty by itself.
ListMergeOutcome merge(RetainedLayer& layer, const PaintedFrame& painted, ListLayerState state, uint64_t frame) {
  ListPaintCapture capture{painted.operations, painted.paints, {1, 1, 1, 1}, {}};
  ListMergeFrame window;
  window.clip = testing::rect(0, 0, 100, 800);
  window.paint_set = DependencySet::empty();
  window.frame = frame;
  return merge_painted_items(layer, state, capture, window);
}

TEST(ListItemMergeTest, ARebuildHoldsExactlyThePaintedItems) {
  RetainedLayer layer(3, 0);
  // Item 9 is neither painted nor kept, so the rebuild has to drop it.
  layer.items[9];  // from an earlier frame
  PaintedFrame first;
  for (uint64_t key : {0, 1, 30}) first.paint(key);
  first.bounds.erase(1);  // painted but not planned: no entry
  ListMergeOutcome outcome = merge(layer, first, frame_state(first, false), 1);
  EXPECT_EQ(layer.items.size(), 2u);
  EXPECT_TRUE(layer.items.contains(0) && layer.items.contains(30));
  ASSERT_TRUE(layer.recorded_paint);
  EXPECT_EQ(layer.paint_count, 1u);
  EXPECT_EQ(layer.recorded_paint->dirty_tiles, (std::vector<TileCoord>{{0, 0}, {0, 1}}));
  EXPECT_EQ(layer.recorded_paint->paint_state->size(), 2u);
  EXPECT_TRUE(layer.policy.is_list_layer);
  EXPECT_FALSE(outcome.visible_unchanged) << "the earlier map had nothing visible to compare";
  EXPECT_EQ(layer.visible_record, (ListVisibleRecord{1, 0, 40}));

  // The same again: nothing visible changed, this frame's repaint bit goes, no tile is dirty.
  layer.policy.last_decision_frame = 2;
  // The decision frame and the merge below are both frame 2, so the bit belongs to the frame whose
  // flag may be cleared.
  layer.policy.repaint_bits = 1;
  ListMergeOutcome again = merge(layer, first, frame_state(first, false), 2);
  EXPECT_TRUE(again.visible_unchanged);
  EXPECT_EQ(layer.policy.repaint_bits, 0);
  EXPECT_TRUE(layer.recorded_paint->dirty_tiles.empty());
  // Three operations over two visible ones, counted twice for a rebuild.
  EXPECT_EQ(again.cost, 2 * 1.5f);
}

TEST(ListItemMergeTest, AnUpdateKeepsTheKeptEntriesAndAddsThePaintedOnes) {
  RetainedLayer layer(3, 0);
  PaintedFrame first;
  for (uint64_t key : {0, 1, 30, 31}) first.paint(key);
  merge(layer, first, frame_state(first, false), 1);
  // Holds on to the chunk's state, so that the check below can tell a kept entry from one rebuilt
  // with equal content.
  const PaintStateEntry kept_chunk = layer.items.at(1).paint_chunk;

  // Item 30 repainted in another colour; 0 and 1 kept; 31 neither.
  PaintedFrame second;
  second.paint(30, 0.9f);
  layer.policy.reused_despite_notify = true;
  ListMergeOutcome outcome = merge(layer, second, frame_state(second, true, {0, 1}), 2);
  EXPECT_EQ(layer.items.size(), 3u);
  EXPECT_FALSE(layer.items.contains(31));
  EXPECT_EQ(layer.items.at(1).paint_chunk.state, kept_chunk.state) << "a kept entry is never rebuilt";
  EXPECT_TRUE(layer.items.at(1).stale);
  EXPECT_FALSE(layer.items.at(30).stale);
  EXPECT_EQ(layer.added_since_rebuild, 0u) << "item 30 had an entry";
  EXPECT_EQ(layer.recorded_paint->dirty_tiles, (std::vector<TileCoord>{{0, 1}})) << "only item 30's tile";
  EXPECT_EQ(layer.paint_count, 2u);
  // One operation painted over the three visible ones of items 0, 1 and 30; unlike a rebuild, an
  // update is not counted twice.
  EXPECT_EQ(outcome.cost, 1.0f / 3);

  PaintedFrame third;
  third.paint(3);
  // Item 3 has no entry yet, so this is the first addition since the rebuild.
  merge(layer, third, frame_state(third, true, {0, 1, 30}), 3);
  EXPECT_EQ(layer.added_since_rebuild, 1u);
}

TEST(ListItemMergeTest, APaintOutsideTheCaptureIsABrokenContract) {
  RetainedLayer layer(3, 0);
  PaintedFrame painted;
  painted.paint(0);
  // The capture holds one operation, so an end of 2 lies just past it.
  painted.paints[0].operations = {0, 2};
  EXPECT_DEATH(merge(layer, painted, frame_state(painted, false), 1), "range end index out of range");
}

}  // namespace
}  // namespace brix
