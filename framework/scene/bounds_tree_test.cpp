/*
 * Drives BoundsTree through grid and replay mode and compares its orders with a reference that
 * tests pairs of bounds directly. A new tree starts in grid mode, and `clear` switches replay on,
 * so the replay tests insert one frame, clear, then insert the next. Both modes must give the same
 * orders, so `replaying` and `budget` are read to tell which path answered. Random frames come
 * from fixed seeds, which makes a failure repeatable. The last test checks `union_bounds` on its
 * own.
 */
#include "framework/scene/bounds_tree.h"
#include "framework/scene/scene_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace brix {
namespace {

using testing::rect;

// The rule itself, by brute force.
std::vector<uint32_t> oracle_orders(const std::vector<SceneBounds>& frame) {
  // An order depends only on earlier bounds, so `orders[j]` is final by the time bounds i read it.
  std::vector<uint32_t> orders;
  for (size_t i = 0; i < frame.size(); ++i) {
    uint32_t highest = 0;
    for (size_t j = 0; j < i; ++j) {
      if (intersects(frame[j], frame[i])) highest = std::max(highest, orders[j]);
    }
    orders.push_back(highest + 1);
  }
  return orders;
}

std::vector<uint32_t> insert_all(BoundsTree& tree, const std::vector<SceneBounds>& frame) {
  std::vector<uint32_t> orders;
  // Does not clear the tree: the caller decides whether the frame starts as a replay or on a fresh
  // grid.
  for (const SceneBounds& b : frame) orders.push_back(tree.insert(b));
  return orders;
}

std::vector<SceneBounds> random_frame(std::mt19937& rng, size_t count, float extent) {
  std::uniform_real_distribution<float> position(-50, extent);
  std::uniform_real_distribution<float> size(0, 300);
  // Four of 41 values pick an odd shape, so about one entry in ten is irregular.
  std::uniform_int_distribution<int> odd(0, 40);
  std::vector<SceneBounds> frame;
  for (size_t i = 0; i < count; ++i) {
    SceneBounds b = rect(std::floor(position(rng)), std::floor(position(rng)), std::floor(size(rng)),
                         std::floor(size(rng)));
    switch (odd(rng)) {
      // Zero and negative-zero sizes and NaN origins cannot be indexed and go to the unindexed
      // list. The 30000 width runs past the 16384 pixels that 256 columns span.
      case 0: b.size.width = 0; break;
      case 1: b.size.height = -0.0f; break;
      case 2: b.origin.x = std::nanf(""); break;
      case 3: b.size.width = 30000; break;
      default: break;
    }
    frame.push_back(b);
  }
  return frame;
}

// NaN bounds never equal themselves, so they could not be reused.
std::vector<SceneBounds> replayable_frame(std::mt19937& rng, size_t count, float extent) {
  std::vector<SceneBounds> frame = random_frame(rng, count, extent);
  std::erase_if(frame, [](const SceneBounds& b) { return std::isnan(b.origin.x); });
  return frame;
}

TEST(BoundsTreeTest, OrdersFollowTheOverlapRule) {
  BoundsTree tree;
  // First bounds get 1; sharing an edge is no overlap.
  EXPECT_EQ(tree.insert(rect(0, 0, 10, 10)), 1u);
  EXPECT_EQ(tree.insert(rect(10, 0, 10, 10)), 1u);
  // Three stacked overlapping bounds get 1, 2, 3; bounds overlapping only the first get 2.
  BoundsTree stacked;
  EXPECT_EQ(stacked.insert(rect(0, 0, 100, 100)), 1u);
  EXPECT_EQ(stacked.insert(rect(50, 50, 100, 100)), 2u);
  EXPECT_EQ(stacked.insert(rect(60, 60, 100, 100)), 3u);
  EXPECT_EQ(stacked.insert(rect(0, 0, 20, 20)), 2u);
  // A zero-width box inside earlier bounds still overlaps them, and later bounds see it.
  EXPECT_EQ(stacked.insert(rect(10, 10, 0, 5)), 3u);
  // Overlaps orders 1, 2 and the zero-width box's 3. That box is in no cell, so the 4 depends on
  // the query also reading the unindexed list.
  EXPECT_EQ(stacked.insert(rect(5, 5, 10, 10)), 4u);
}

TEST(BoundsTreeTest, GridGrowsToItsLimitAndStaysCorrectBeyondIt) {
  BoundsTree tree;
  // The expected orders are 1, 2, 1, 3. The last three boxes all start beyond 16384 and share the
  // last column, so only their exact edges tell them apart.
  std::vector<SceneBounds> frame = {rect(0, 0, 20000, 10), rect(19990, 0, 5000, 5), rect(30000, 2, 10, 10),
                                    rect(24000, 0, 10, 10)};
  EXPECT_EQ(insert_all(tree, frame), oracle_orders(frame));
  EXPECT_EQ(tree.columns(), 256u);
  EXPECT_EQ(tree.rows(), 1u);
}

// One cell holding many more entries than are stored together, the highest of them among the
// oldest, first in a grid of one cell, then after the grid grew and took every entry in again.
TEST(BoundsTreeTest, CrowdedCellsGiveTheRuleOrdersBeforeAndAfterTheGridGrows) {
  std::vector<SceneBounds> frame;
  // These get orders 1 to 6. The nine boxes after them are disjoint and get 1, filling newer
  // chunks of the same cell.
  for (int i = 0; i < 6; ++i) frame.push_back(rect(10.0f + i, 10.0f + i, 5, 5));
  for (int i = 0; i < 9; ++i) frame.push_back(rect(2.0f + 6 * i, 40, 3, 3));
  frame.push_back(rect(12, 12, 1, 1));
  frame.push_back(rect(3, 39, 50, 2));
  // Grows the grid, and stacks a topmost entry away from the crowded cell.
  for (int i = 0; i < 8; ++i) frame.push_back(rect(200.0f + i, 0, 10, 10));
  frame.push_back(rect(14, 14, 1, 1));
  frame.push_back(rect(11, 11, 1, 30));
  frame.push_back(rect(4000, 20, 10, 10));
  frame.push_back(rect(13, 13, 0.5f, 0.5f));
  frame.push_back(rect(0, 0, 64, 64));

  BoundsTree tree;
  std::vector<uint32_t> orders = insert_all(tree, frame);
  EXPECT_EQ(orders, oracle_orders(frame));
  // Box 15 overlaps the boxes at 10, 11 and 12, of orders 1 to 3, and only touches the one at 13.
  // All three lie in the cell's oldest chunk, so the query must walk the whole chain.
  EXPECT_EQ(orders[15], 4u);
  // The box at 4000 ends at 4010, and 4010 / 64 rounds up to 63 columns.
  EXPECT_GE(tree.columns(), 63u);
}

TEST(BoundsTreeTest, GridModeMatchesTheRuleOnRandomFrames) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // A fresh tree each round is never cleared, so no entry is replayed. The extents alternate
    // between crowded and sparse frames.
    BoundsTree tree;
    std::vector<SceneBounds> frame = random_frame(rng, 400, round % 2 ? 3000 : 600);
    EXPECT_EQ(insert_all(tree, frame), oracle_orders(frame)) << "round " << round;
  }
}

TEST(BoundsTreeTest, RepeatedFrameReusesOrdersWithoutSpendingBudget) {
  std::mt19937 rng(11);
  std::vector<SceneBounds> frame = replayable_frame(rng, 500, 1500);
  BoundsTree tree;
  std::vector<uint32_t> first = insert_all(tree, frame);
  tree.clear();
  EXPECT_TRUE(tree.replaying());
  EXPECT_EQ(insert_all(tree, frame), first);
  EXPECT_EQ(tree.budget(), 32768u);
  // Needed beside the budget check, because grid mode spends no budget either.
  EXPECT_TRUE(tree.replaying());
}

TEST(BoundsTreeTest, ChangedFramesInReplayModeGiveTheRuleOrders) {
  std::mt19937 rng(3);
  std::vector<SceneBounds> frame = random_frame(rng, 150, 1200);
  BoundsTree tree;
  insert_all(tree, frame);
  for (int round = 0; round < 30; ++round) {
    // Move a few entries, drop or add one at times.
    std::uniform_int_distribution<size_t> pick(0, frame.size() - 1);
    for (int k = 0; k < 1 + round % 4; ++k) frame[pick(rng)].origin.x += 37;
    // Entries are matched by position, so an erased one shifts all later ones against the previous
    // frame.
    if (round % 5 == 0) frame.erase(frame.begin() + static_cast<long>(pick(rng)));
    if (round % 7 == 0) frame.push_back(rect(100, 100, 500, 500));
    tree.clear();
    EXPECT_EQ(insert_all(tree, frame), oracle_orders(frame)) << "round " << round;
  }
}

TEST(BoundsTreeTest, MovingOneEntryKeepsTheOrdersOfEntriesAwayFromIt) {
  std::vector<SceneBounds> frame;
  for (int i = 0; i < 20; ++i) frame.push_back(rect(i * 200.0f, 0, 150, 150));
  frame.push_back(rect(0, 0, 100, 100));
  BoundsTree tree;
  insert_all(tree, frame);
  tree.clear();
  // Marks damage in columns 9 to 11, at the old and the new place. The last box lies in columns 0
  // and 1, so it keeps its order without a scan.
  frame[3].origin.y = 500;
  std::vector<uint32_t> orders = insert_all(tree, frame);
  EXPECT_EQ(orders, oracle_orders(frame));
  EXPECT_TRUE(tree.replaying());
  EXPECT_EQ(orders.back(), 2u);
}

TEST(BoundsTreeTest, RunningOutOfBudgetFinishesInGridModeWithTheSameOrders) {
  std::mt19937 rng(5);
  std::vector<SceneBounds> frame = random_frame(rng, 3000, 2000);
  BoundsTree tree;
  insert_all(tree, frame);
  // Most of the frame repeats, so replay carries on until its scans use up the budget.
  for (size_t i = 0; i < frame.size(); i += 3) frame[i].origin.y += 1;
  tree.clear();
  EXPECT_EQ(insert_all(tree, frame), oracle_orders(frame));
  EXPECT_FALSE(tree.replaying());
}

TEST(BoundsTreeTest, AFrameThatRepeatsLittleLeavesReplayEarlyWithTheSameOrders) {
  std::mt19937 rng(5);
  std::vector<SceneBounds> frame = random_frame(rng, 3000, 2000);
  BoundsTree tree;
  insert_all(tree, frame);
  for (SceneBounds& b : frame) b.origin.y += 1;
  tree.clear();
  EXPECT_EQ(insert_all(tree, frame), oracle_orders(frame));
  EXPECT_FALSE(tree.replaying());
  // Each moved entry marks two rectangles, so entry 64 finds 128 and hands over to the grid. The
  // scans before it cost 0 + 1 + ... + 63 = 2016, leaving 30752.
  EXPECT_GT(tree.budget(), BoundsTree().budget() / 2);
}

// The rounded-clip split moves trees between its pool and its sub-scenes every frame.
TEST(BoundsTreeTest, AMovedTreeReplaysItsLastFrameAndLeavesATreeWithoutOne) {
  std::mt19937 rng(13);
  std::vector<SceneBounds> frame = replayable_frame(rng, 300, 1500);
  BoundsTree tree;
  std::vector<uint32_t> first = insert_all(tree, frame);

  BoundsTree moved = std::move(tree);
  moved.clear();
  EXPECT_EQ(insert_all(moved, frame), first);
  EXPECT_EQ(moved.budget(), 32768u);

  // The moved-from tree has no previous entries, so nothing stale may be replayed. Forty entries
  // stay below the trial of 64, so replay mode answers them by scanning.
  tree.clear();
  std::vector<SceneBounds> shorter(frame.begin(), frame.begin() + 40);
  EXPECT_EQ(insert_all(tree, shorter), oracle_orders(shorter));

  BoundsTree assigned;
  // Gives the target a frame of its own, which the assignment must replace.
  insert_all(assigned, shorter);
  assigned = std::move(moved);
  assigned.clear();
  EXPECT_EQ(insert_all(assigned, frame), first);
  EXPECT_EQ(assigned.budget(), 32768u);
  moved.clear();
  // Longer than the trial, so this moved-from tree also has to leave replay and build its grid
  // anew.
  EXPECT_EQ(insert_all(moved, frame), first);
}

TEST(BoundsUnionTest, EmptyOperandsGiveTheOtherUnchanged) {
  SceneBounds empty = rect(5, 5, 0, 10);
  SceneBounds negative_zero = rect(1, 1, -0.0f, 3);
  SceneBounds box = rect(0, 0, 10, 10);
  EXPECT_EQ(union_bounds(empty, negative_zero), negative_zero);
  EXPECT_EQ(union_bounds(box, empty), box);
  EXPECT_EQ(union_bounds(empty, box), box);
  // Spans x from 0 to 25 and y from -5 to 10, hence the size 25 by 15.
  EXPECT_EQ(union_bounds(box, rect(20, -5, 5, 5)), rect(0, -5, 25, 15));
}

}  // namespace
}  // namespace brix
