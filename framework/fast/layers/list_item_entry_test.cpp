/*
 * Checks the entry built from a painted item by feeding in hand-made operations and records and
 * reading back the chunk, overlay, hitboxes and dependencies. The tests start from one scrolled
 * item without a record; the last adds a record and then spoils it step by step. No window or list
 * is needed, as the builder works on its arguments.
 */
#include "framework/fast/layers/list_item_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/scene/scene.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using testing::path;
using testing::quad;
using testing::rect;

SceneBounds bounds_in(const Scene& scene, size_t index) { return bounds_of(std::get<Primitive>(scene.ops[index])); }

// Each hitbox starts with a plain 100 by 100 mask, so one replaced from a record is easy to tell
// from one left alone.
Hitbox frame_hitbox(uint64_t id, float y) {
  return {HitboxId{id}, {{Pixels(0), Pixels(y)}, {Pixels(50), Pixels(10)}}, {rect(0, 0, 100, 100)}, kHitboxNormal};
}

// An item 50 × 10 at (5, 65) logical, painted at scale 2 while the layer stood 100 device
// pixels up: in the layer it lies at (10, 230).
ItemEntryParts scrolled_item(std::span<const SceneOp> operations) {
  // The parts hold the operations as a span, so the caller's vector must outlive them.
  ItemEntryParts parts;
  parts.operations = operations;
  parts.item_bounds = {{Pixels(5), Pixels(65)}, {Pixels(50), Pixels(10)}};
  parts.paint.key = 4;
  parts.translation = {0, -100};
  parts.scale = 2;
  // A value easy to recognise: an entry without a record must show 9 at both ends of its prepaint
  // range.
  parts.list_end.hitboxes = 9;
  return parts;
}

TEST(ListItemEntryTest, AnItemsOperationsMoveIntoTheLayersSpace) {
  std::vector<SceneOp> painted{Primitive(quad(rect(10, 130, 100, 20)))};
  ListItemEntry entry = build_item_entry(scrolled_item(painted), DependencySet::empty());
  // Reckoned from the logical bounds: 5 * 2 = 10 across and 65 * 2 + 100 = 230 down. The chunk
  // gets there another way, by moving the quad painted at 130 down by 100.
  EXPECT_EQ(entry.device_rect, rect(10, 230, 100, 20));
  ASSERT_TRUE(entry.paint_chunk.state);
  const Scene& chunk = *entry.paint_chunk.state->scene;
  ASSERT_EQ(chunk.ops.size(), 1u);
  EXPECT_EQ(bounds_in(chunk, 0), rect(10, 230, 100, 20));
  EXPECT_EQ(entry.paint_chunk.bounds, rect(10, 230, 100, 20)) << "culled by what it paints";
  EXPECT_FALSE(entry.tile_hashes.empty());
  EXPECT_TRUE(entry.overlay_primitives && entry.overlay_primitives->empty());
  EXPECT_FALSE(entry.full_scene);
  EXPECT_EQ(entry.recorded_translation, (Point<float>{0, -100}));
  // Without a record: nothing of a prepaint, placed at the list's end.
  EXPECT_TRUE(entry.hitboxes.empty());
  EXPECT_EQ(entry.prepaint.start.hitboxes, 9u);
  EXPECT_EQ(entry.prepaint.end.hitboxes, 9u);
  EXPECT_FALSE(entry.uses_element_state);

  // Nothing shown: the cull bounds are all zero.
  std::vector<SceneOp> nothing;
  EXPECT_EQ(build_item_entry(scrolled_item(nothing), DependencySet::empty()).paint_chunk.bounds, SceneBounds{});
}

// The quad stays in the chunk and the path leaves it, so each side holds one operation while the
// full scene holds both.
TEST(ListItemEntryTest, PathsGoToTheOverlayAndTheFullSceneKeepsEverything) {
  std::vector<SceneOp> painted{Primitive(quad(rect(10, 130, 100, 20))), Primitive(path(rect(20, 132, 10, 10)))};
  ListItemEntry entry = build_item_entry(scrolled_item(painted), DependencySet::empty());
  ASSERT_TRUE(entry.full_scene);
  EXPECT_EQ(entry.full_scene->ops.size(), 2u);
  EXPECT_EQ(entry.paint_chunk.state->scene->ops.size(), 1u);
  ASSERT_EQ(entry.overlay_primitives->size(), 1u);
}

TEST(ListItemEntryTest, TheRecordGivesTheHitboxesWithTheirWidenedMasks) {
  std::vector<Hitbox> frame{frame_hitbox(1, 0), frame_hitbox(2, 10), frame_hitbox(3, 20)};
  ListItemRecord record;
  // The range from 1 up to but not including 3 picks the hitboxes with ids 2 and 3.
  record.prepaint.start.hitboxes = 1;
  record.prepaint.end.hitboxes = 3;
  record.prepaint.end.accessed_element_states = 0;
  record.hitbox_masks = {{{Pixels(0), Pixels(-1e6f)}, {Pixels(100), Pixels(2e6f)}},
                         {{Pixels(0), Pixels(-5e5f)}, {Pixels(100), Pixels(1e6f)}}};
  record.layout_nodes = {17, 18};
  record.lease_ranges = {{3, 5}};
  std::vector<SceneOp> painted;
  ItemEntryParts parts = scrolled_item(painted);
  parts.record = record;
  parts.frame_hitboxes = frame;
  // The paint's leases come after the record's {3, 5} in the excluded list checked below.
  parts.paint.leases = {6, 7};
  parts.painted_reads = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{{8, 1}});
  DependencySet list = DependencySet::empty();
  list.entity_generation = 5;
  list.updates = {3, 3, {}};

  // The parts are passed by copy, so the record is still whole for the later calls although the
  // builder moves out of its own.
  ListItemEntry entry = build_item_entry(parts, list);
  ASSERT_EQ(entry.hitboxes.size(), 2u);
  EXPECT_EQ(entry.hitboxes[0].id, HitboxId{2});
  EXPECT_EQ(entry.hitboxes[1].content_mask.bounds, rect(0, -5e5f, 100, 1e6f));
  EXPECT_EQ(entry.layout_node_ids, (std::vector<uint64_t>{17, 18}));
  EXPECT_EQ(entry.prepaint.start.hitboxes, 1u);
  EXPECT_EQ(*entry.dependencies.entities, (std::vector<EntityId>{{8, 1}}));
  EXPECT_EQ(entry.dependencies.entity_generation, 5u);
  EXPECT_EQ(entry.dependencies.updates.excluded, (std::vector<std::pair<uint64_t, uint64_t>>{{3, 5}, {6, 7}}));

  // Masks that do not pair up with the hitboxes leave theirs.
  parts.record->hitbox_masks.pop_back();
  // One mask for two hitboxes replaces neither, so the second is back to its frame mask.
  EXPECT_EQ(build_item_entry(parts, list).hitboxes[1].content_mask.bounds, rect(0, 0, 100, 100));
  // A range past the frame's hitboxes is a broken contract.
  parts.record->prepaint.end.hitboxes = 4;
  EXPECT_DEATH(build_item_entry(parts, list), "range end index out of range");
}

}  // namespace
}  // namespace brix
