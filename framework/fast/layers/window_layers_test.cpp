/*
 * Runs the window's layer hooks against a real test window. The tests cover how a finished
 * prepaint leaves its record in the layer, how each draw ends the layers' frame and sweeps old
 * layers, and how a layer recorded into another composition surface is noticed. They reach into
 * the window's WindowLayers directly, setting frames, pending paints and surfaces by hand to
 * create the state each check needs.
 */
#include "framework/fast/layers/window_layers.h"

#include <gtest/gtest.h>

#include "framework/composition/window_composition.h"
#include "framework/testing/in_test_window.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// An entity type that exists only to be read, so that the read shows up among the recorded
// dependencies.
struct Counter {
  int value = 0;
};

// Builds path and hash through an ElementIdStack, so two calls with the same name give ids that
// find the same layer in the map.
GlobalElementId window_layer_id(const char* name) {
  ElementIdStack stack;
  stack.push(ElementId(name));
  return GlobalElementId{std::make_shared<const std::vector<ElementId>>(stack.ids()), stack.top_hash()};
}

TEST(WindowLayersTest, AFinishedPrepaintRecordWaitsInItsLayerWithItsReads) {
  testing::in_a_test_window([](Window& window, App& app) {
    Entity<Counter> counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
    WindowLayers& layers = *window.retained().layers;
    GlobalElementId id = window_layer_id("scroller");
    // Counted before the mask is pushed: finish_prepaint is expected to pop that mask, bringing
    // the stack back to this size.
    size_t masks = window.paint_state().content_mask_stack.size();

    window.push_content_mask(Bounds<Pixels>{{}, {Pixels(100), Pixels(100)}});
    LayerPaintRecord record;
    record.element_id = id;
    // The start position and the dependency scope are both taken before the read and the hitbox
    // below; otherwise neither would fall inside the recording.
    record.prepaint_positions.start = window.prepaint_index();
    record.scope = dependency_scope::open(app);
    layers.set_current(std::move(record));
    app.entities().read(counter.entity_id());
    window.insert_hitbox(Bounds<Pixels>{{}, {Pixels(10), Pixels(10)}}, kHitboxNormal);
    RetainedLayer::finish_prepaint(window, app);

    EXPECT_EQ(window.paint_state().content_mask_stack.size(), masks);
    EXPECT_FALSE(layers.has_current());
    RetainedLayer* layer = layers.map.get(id);
    ASSERT_NE(layer, nullptr);
    const auto* pending = std::get_if<LayerPaintRecord>(&layer->pending_paint);
    ASSERT_NE(pending, nullptr);
    // Exactly one hitbox was inserted between the two positions.
    EXPECT_EQ(pending->prepaint_positions.end.hitboxes, pending->prepaint_positions.start.hitboxes + 1);
    // The scope has been closed and its result moved into `dependencies`, which lists the one
    // entity read.
    EXPECT_FALSE(pending->scope);
    ASSERT_TRUE(pending->dependencies.entities);
    EXPECT_EQ(*pending->dependencies.entities, (std::vector<EntityId>{counter.entity_id()}));

    // Without an open recording only the mask goes.
    window.push_content_mask(Bounds<Pixels>{{}, {Pixels(100), Pixels(100)}});
    RetainedLayer::finish_prepaint(window, app);
    EXPECT_EQ(window.paint_state().content_mask_stack.size(), masks);
  });
}

TEST(WindowLayersTest, EveryDrawEndsTheLayersFrame) {
  testing::in_a_test_window([](Window& window, App& app) {
    WindowLayers& layers = *window.retained().layers;
    // Gives the layers the window's own viewport and scale before a layer is added, the same
    // values that finish_draw passes on at the end of the draw.
    layers.check_viewport(window.viewport_size(), window.scale_factor());
    uint64_t frame = layers.frame;
    // Leaves a paint pending that nothing in this draw will consume, so only the end of the draw
    // can clear it.
    layers.map.ensure(window_layer_id("scroller"), layers.ids, frame).pending_paint = ReuseLayerPaint{};
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(layers.frame, frame + 1);
    RetainedLayer* layer = layers.map.get(window_layer_id("scroller"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(layer->pending_paint));
  });
}

// Each draw advances the frame by one. A layer used in frame F has been idle for F+1 to F+119 when
// the loop stops at F+120, so it survives; the next draw ends frame F+120, the 120th idle one, and
// evicts it.
TEST(WindowLayersTest, TheSweepEvictsALayerIdleFor120FramesAndDropsEveryLayerForAnotherViewport) {
  testing::in_a_test_window([](Window& window, App& app) {
    WindowLayers& layers = *window.retained().layers;
    auto draw = [&] { window.draw(app).clear(app.element_arena()); };
    draw();
    const uint64_t used = layers.frame;
    layers.map.ensure(window_layer_id("idle"), layers.ids, used);
    while (layers.frame < used + 120) draw();
    EXPECT_NE(layers.map.get(window_layer_id("idle")), nullptr) << "idle for 119 frames after the one it was used in";
    draw();
    EXPECT_EQ(layers.map.get(window_layer_id("idle")), nullptr) << "the 120th idle frame evicts it";

    layers.map.ensure(window_layer_id("kept"), layers.ids, layers.frame);
    draw();
    ASSERT_NE(layers.map.get(window_layer_id("kept")), nullptr);
    // Changes only the viewport. The layer is just a draw or two old, far from the idle limit, so
    // its removal can only come from the new size.
    window.paint_state().viewport_size = {Pixels(640), Pixels(480)};
    draw();
    EXPECT_TRUE(layers.map.empty()) << "painted for another viewport";
  });
}

// A layer remembers the composition surface it was recorded into; painting it into another
// surface needs a new recording.
TEST(WindowLayersTest, ALayerRecordedIntoAnotherSurfaceIsQueuedForARepaint) {
  testing::in_a_test_window([](Window& window, App&) {
    WindowLayers& layers = *window.retained().layers;
    GlobalElementId id = window_layer_id("scroller");
    window_layers::surface_for_layer(window, id);
    EXPECT_TRUE(layers.layers_to_repaint.empty()) << "no such layer";

    // A new layer's recorded surface equals the current one while composition is off, so there is
    // no mismatch to queue.
    RetainedLayer& layer = layers.map.ensure(id, layers.ids, layers.frame);
    window_layers::surface_for_layer(window, id);
    EXPECT_TRUE(layers.layers_to_repaint.empty()) << "recorded with composition off, and still off";

    window.composition().set_enabled(true);
    // Starting the base paint makes the base surface current, while the layer still carries the
    // surface it was created with.
    window.composition().begin_base_paint();
    window_layers::surface_for_layer(window, id);
    EXPECT_EQ(layers.layers_to_repaint, (std::vector<GlobalElementId>{id})) << "now painted into the base surface";

    // Emptied by hand, since surface_for_layer only adds to the queue and the old entry would hide
    // the next result.
    layers.layers_to_repaint.clear();
    layer.recorded_surface = window.composition().base();
    window_layers::surface_for_layer(window, id);
    EXPECT_TRUE(layers.layers_to_repaint.empty()) << "recorded into the base surface";
    window.composition().begin_overlay_paint();
    window_layers::surface_for_layer(window, id);
    EXPECT_EQ(layers.layers_to_repaint.size(), 1u) << "the overlay is another surface";
  });
}

TEST(WindowLayersTest, TheSurfaceCheckFlagsOnlyALayerPaintedThisFrameWithNothingPending) {
  struct Case {
    const char* name;
    bool painted_this_frame;
    bool pending;
    bool forced;
    bool flagged;
  };
  // The first row meets every condition for the flag; each later row breaks exactly one, so a
  // failure points to the condition that was missed.
  const Case cases[] = {
      {"painted this frame", true, false, false, true},
      {"painted the frame before", false, false, false, false},
      {"a paint pending", true, true, false, false},
      {"a record forced", true, false, true, false},
  };
  for (const Case& c : cases) {
    testing::in_a_test_window([&](Window& window, App&) {
      WindowLayers& layers = *window.retained().layers;
      // A fixed frame number lets the rows say "this frame" as 5 and "the frame before" as 4.
      layers.frame = 5;
      GlobalElementId id = window_layer_id("scroller");
      EXPECT_EQ(window_layers::get_with_surface_check(window, id), nullptr) << c.name;
      RetainedLayer& layer = layers.map.ensure(id, layers.ids, layers.frame);
      layer.last_painted_frame = c.painted_this_frame ? 5 : 4;
      if (c.pending) layer.pending_paint = ReuseLayerPaint{};
      layer.force_record = c.forced;
      // Makes the current surface differ from the layer's in every row, so only the row's own
      // conditions decide whether the flag is set.
      window.composition().set_enabled(true);
      window.composition().begin_base_paint();
      EXPECT_EQ(window_layers::get_with_surface_check(window, id), &layer) << c.name;
      EXPECT_EQ(layer.surface_changed, c.flagged) << c.name;

      // In the first row this must clear a flag that was set, which shows that the check also
      // resets it; in the other rows it was never set.
      layer.recorded_surface = window.composition().base();
      window_layers::get_with_surface_check(window, id);
      EXPECT_FALSE(layer.surface_changed) << c.name << ": back on the surface it was recorded into";
    });
  }
}

}  // namespace
}  // namespace brix
