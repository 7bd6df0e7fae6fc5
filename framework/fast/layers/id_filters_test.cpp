/*
 * Runs each list filter on small hand-built inputs and compares the whole result, so order and
 * duplicates are checked along with membership. The cases lean on what makes two entries the same:
 * index and version for entities, path content and type for element keys, storage for shared
 * slices.
 */
#include "framework/fast/layers/id_filters.h"

#include <gtest/gtest.h>

#include "framework/app/entity_ref_counts.h"
#include "framework/key_dispatch/dispatch_tree.h"

namespace brix {
namespace {

EntityId entity(uint32_t index, uint32_t version = 1) { return EntityId{index, version}; }

TEST(IdFiltersTest, CollectViewIdsReadsTheClampedRange) {
  DispatchTree tree;
  tree.push_node();
  // The view id goes to the node pushed last, so nodes 0 and 2 have views and node 1 has none.
  tree.set_view_id(entity(1));
  tree.push_node();
  tree.push_node();
  tree.set_view_id(entity(3));
  struct Case {
    size_t start;
    size_t end;
    std::vector<EntityId> views;
  };
  for (const Case& c : {
           Case{0, 3, {entity(1), entity(3)}},
           Case{1, 99, {entity(3)}},
           Case{0, 1, {entity(1)}},
           Case{2, 1, {}},
           Case{7, 9, {}},
       }) {
    EXPECT_EQ(collect_view_ids(tree, c.start, c.end), c.views) << c.start << ".." << c.end;
  }
}

TEST(IdFiltersTest, RetainLiveEntitiesDropsFreedAndReusedSlots) {
  EntityRefCounts counts;
  EntityId kept = counts.reserve();
  EntityId dropped = counts.reserve();
  counts.decrement(dropped);
  // Frees the slot whose count fell to zero, so that the next reservation can take its index again
  // with another version.
  counts.take_dropped([](EntityId) {});
  EntityId reused = counts.reserve();
  // The premise of the test: without a shared index, the stale id would not be told apart by its
  // version alone.
  ASSERT_EQ(reused.index, dropped.index);
  std::vector<EntityId> ids{dropped, kept, reused, entity(999)};
  EXPECT_EQ(retain_live_entities(ids, counts), (std::vector<EntityId>{kept, reused}));
  EXPECT_TRUE(retain_live_entities({}, counts).empty());
}

TEST(IdFiltersTest, WithoutEntityRemovesEveryCopy) {
  std::vector<EntityId> ids{entity(1), entity(2), entity(1), entity(1, 3)};
  // The same index with version 3 is another entity and stays.
  EXPECT_EQ(without_entity(ids, entity(1)), (std::vector<EntityId>{entity(2), entity(1, 3)}));
  // A capacity of zero shows that an empty input allocates nothing.
  EXPECT_EQ(without_entity({}, entity(1)).capacity(), 0u);
}

TEST(IdFiltersTest, ElementKeysNotInCompareByPathAndType) {
  ElementIdStack stack;
  GlobalIdInterner interner;
  stack.push(ElementId("list"));
  GlobalElementId list = interner.intern(stack);
  stack.push(ElementId(uint64_t{4}));
  GlobalElementId item = interner.intern(stack);
  // The same path built apart: equal by content.
  GlobalElementId item_again{std::make_shared<const std::vector<ElementId>>(*item.path), item.hash};
  struct A {};
  struct B {};
  ElementStateKeySet set{ElementStateKey{item_again, TypeId::of<A>()}};
  // Only the middle key is in the set: the first differs by path, the last by type.
  std::vector<ElementStateKey> keys{{list, TypeId::of<A>()}, {item, TypeId::of<A>()}, {item, TypeId::of<B>()}};
  std::vector<ElementStateKey> missing = element_keys_not_in(keys, set);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0], keys[0]);
  EXPECT_EQ(missing[1], keys[2]);
}

TEST(IdFiltersTest, SharedSlicesAreTheSameOnlyByStorage) {
  auto a = std::make_shared<const std::vector<int>>(std::vector<int>{1, 2});
  auto equal_contents = std::make_shared<const std::vector<int>>(std::vector<int>{1, 2});
  std::vector<SharedSlice<int>> slices{a, equal_contents, a};
  SliceIdentitySet seen;
  std::vector<SharedSlice<int>> kept = dedup_shared_slices<int>(slices, seen);
  EXPECT_EQ(kept, (std::vector<SharedSlice<int>>{a, equal_contents}));
  EXPECT_TRUE(dedup_shared_slices<int>(slices, seen).empty()) << "the seen set is the caller's";
  EXPECT_EQ(without_shared_slice<int>(slices, a), (std::vector<SharedSlice<int>>{equal_contents}));
  // The four are `a` itself, its two entries in `slices` and one in `kept`. The seen set stores
  // bare addresses and adds none.
  EXPECT_EQ(a.use_count(), 4) << "the kept entries hold references of their own";
}

TEST(IdFiltersTest, ChangedGenerationsAreMissingOrDifferent) {
  GenerationMap now{{entity(1), 5}, {entity(2), 7}, {entity(3), 1}};
  GenerationMap before{{entity(1), 5}, {entity(2), 6}};
  std::vector<EntityId> changed = changed_generations(now, before);
  // Entity 1 has generation 5 in both maps, entity 2 went from 6 to 7, and entity 3 is missing
  // from `before`.
  EXPECT_EQ(changed, (std::vector<EntityId>{entity(2), entity(3)}));
  EXPECT_EQ(changed_generations(now, {}), (std::vector<EntityId>{entity(1), entity(2), entity(3)})) << "ascending";
}

}  // namespace
}  // namespace brix
