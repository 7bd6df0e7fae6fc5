/*
 * Pins down how retained layers are made, numbered, walked and dropped. Tests on the map pair a
 * fresh LayerMap with a LayerIdCounter and go through ensure, which hands back the layer at a path
 * or makes one with an id drawn from the counter; setting the counter beforehand steers which id
 * comes next. The last two tests use a WindowLayers, which holds the map and counter together with
 * the slot for the layer being recorded.
 */
#include "framework/fast/layers/layer_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/app/watched_entities.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/scene/scene.h"

namespace brix {
namespace {

// Each call allocates its own path vector, so equal ids from two calls share no storage and a
// lookup has to go by content. Path and hash are read from the same stack, after the last push.
GlobalElementId store_id(std::vector<ElementId> path) {
  ElementIdStack stack;
  for (const ElementId& id : path) stack.push(id);
  return GlobalElementId{std::make_shared<const std::vector<ElementId>>(stack.ids()), stack.top_hash()};
}

TEST(LayerStoreTest, NewLayersTakeTheCounterAndWrapAfterTheLastId) {
  LayerMap map;
  LayerIdCounter ids;
  // 0xFFFFFF is the last id there is: "a" takes it, "b" gets 0, and the counter ends at 1, one
  // past the id given last.
  ids.set_value(0xFFFFFF);
  EXPECT_EQ(map.ensure(store_id({"a"}), ids, 0).layer_id, 0xFFFFFFu);
  EXPECT_EQ(map.ensure(store_id({"b"}), ids, 0).layer_id, 0u);
  EXPECT_EQ(ids.value(), 1u);
}

TEST(LayerStoreTest, ATakenIdSkipsIdsLiveLayersHold) {
  struct Case {
    std::vector<uint32_t> held;
    uint32_t counter;
    uint32_t expected;
  };
  // With 5, 6 and 8 held and the counter at 5, the search passes 5 and 6 and stops at 7. With
  // 0xFFFFFF, 0 and 1 held it wraps past the last id and stops at 2.
  const Case cases[] = {
      {{}, 5, 5}, {{5}, 5, 6}, {{5, 6, 8}, 5, 7}, {{0xFFFFFF}, 0xFFFFFF, 0}, {{0xFFFFFF, 0, 1}, 0xFFFFFF, 2},
  };
  for (const Case& c : cases) {
    LayerMap map;
    LayerIdCounter ids;
    int name = 0;
    for (uint32_t held : c.held) {
      // The held ids of a case differ, so moving the counter onto one before ensure gives the new
      // layer exactly that id.
      ids.set_value(held);
      map.ensure(store_id({ElementId(uint64_t(name++))}), ids, 0);
    }
    ids.set_value(c.counter);
    EXPECT_EQ(map.ensure(store_id({"new"}), ids, 0).layer_id, c.expected) << "counter " << c.counter;
  }
}

TEST(LayerStoreTest, EnsureMakesALayerOnceAndLeavesTheCounterAfterwards) {
  LayerMap map;
  LayerIdCounter ids;
  RetainedLayer& made = map.ensure(store_id({"list", uint64_t(3)}), ids, 42);
  EXPECT_EQ(made.paint_count, 0u);
  EXPECT_EQ(made.policy.last_used_frame, 42u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(made.pending_paint));
  ASSERT_TRUE(made.offset_cell);
  EXPECT_EQ(*made.offset_cell, (Point<Pixels>{}));
  EXPECT_FALSE(made.recorded_paint);
  EXPECT_EQ(made.policy.decision, LayerDecision::None);
  // A new layer starts at 0, so reading 7 further down shows that the layer was found and not made
  // again.
  made.paint_count = 7;

  // The same path in storage of its own finds the same layer.
  RetainedLayer& again = map.ensure(store_id({"list", uint64_t(3)}), ids, 50);
  EXPECT_EQ(&again, &made);
  EXPECT_EQ(again.paint_count, 7u);
  // One id was drawn for two ensure calls; finding a layer leaves the counter alone.
  EXPECT_EQ(ids.value(), 1u);
  EXPECT_EQ(map.get(store_id({"list", uint64_t(3)})), &made);
  EXPECT_EQ(map.get(store_id({"list", uint64_t(4)})), nullptr);
}

TEST(LayerStoreTest, LayersAreWalkedInIdOrder) {
  LayerMap map;
  LayerIdCounter ids;
  // Ids 10 and then 2 make creation order and id order differ, so a walk in creation order would
  // fail here.
  ids.set_value(10);
  map.ensure(store_id({"first"}), ids, 0);
  ids.set_value(2);
  map.ensure(store_id({"second"}), ids, 0);
  std::vector<LayerId> walked;
  map.for_each([&](const GlobalElementId&, RetainedLayer& layer) { walked.push_back(layer.layer_id); });
  EXPECT_EQ(walked, (std::vector<LayerId>{2, 10}));
}

TEST(LayerStoreTest, ADroppedLayerStopsWatchingItsView) {
  LayerMap map;
  LayerIdCounter ids;
  EntityId view{7, 1};
  WatchedEntities& watched = WatchedEntities::current();
  for (const char* name : {"a", "b"}) {
    RetainedLayer& layer = map.ensure(store_id({name}), ids, 0);
    // The view is acquired once for each layer, and dropping a layer gives back one hold. Removing
    // "a" leaves the hold of "b", so the view stays watched until clear drops that one too.
    watched.acquire(view);
    layer.policy.watched_view = view;
  }
  map.remove_if([](const GlobalElementId& id, const RetainedLayer&) { return id == store_id({"a"}); });
  EXPECT_TRUE(watched.watched(view));
  EXPECT_EQ(map.size(), 1u);
  map.clear();
  EXPECT_FALSE(watched.watched(view));
}

TEST(LayerStoreTest, APaintStateWrapsOneSceneWithoutCullBounds) {
  PaintStateList state = RetainedLayer::new_paint_state(std::make_unique<Scene>());
  ASSERT_EQ(state->size(), 1u);
  EXPECT_FALSE((*state)[0].bounds);
  EXPECT_TRUE((*state)[0].state->scene);
}

TEST(LayerStoreTest, AfterADrawNoLayerHasAPendingPaint) {
  WindowLayers layers;
  layers.map.ensure(store_id({"reuse"}), layers.ids, 0).pending_paint = ReuseLayerPaint{};
  layers.map.ensure(store_id({"paint"}), layers.ids, 0).pending_paint = LayerPaintRecord{};
  layers.clear_pending();
  layers.map.for_each([](const GlobalElementId&, RetainedLayer& layer) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(layer.pending_paint));
  });
}

TEST(LayerStoreTest, TheCurrentLayerSlotIsSetAndTakenWhole) {
  WindowLayers layers;
  EXPECT_FALSE(layers.has_current());
  LayerPaintRecord first;
  first.element_id = store_id({"first"});
  layers.set_current(std::move(first));
  LayerPaintRecord second;
  second.element_id = store_id({"second"});
  // Setting a filled slot replaces the record in it: the slot does not nest, and "first" is gone.
  layers.set_current(std::move(second));
  std::optional<LayerPaintRecord> taken = layers.take_current();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->element_id, store_id({"second"}));
  EXPECT_FALSE(layers.has_current());
}

}  // namespace
}  // namespace brix
