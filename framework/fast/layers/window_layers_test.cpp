#include "framework/fast/layers/window_layers.h"

#include <gtest/gtest.h>

#include "framework/testing/in_test_window.h"
#include "framework/window/window.h"

namespace brix {
namespace {

struct Counter {
  int value = 0;
};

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
    size_t masks = window.paint_state().content_mask_stack.size();

    window.push_content_mask(Bounds<Pixels>{{}, {Pixels(100), Pixels(100)}});
    LayerPaintRecord record;
    record.element_id = id;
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
    EXPECT_EQ(pending->prepaint_positions.end.hitboxes, pending->prepaint_positions.start.hitboxes + 1);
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
    layers.check_viewport(window.viewport_size(), window.scale_factor());
    uint64_t frame = layers.frame;
    layers.map.ensure(window_layer_id("scroller"), layers.ids, frame).pending_paint = ReuseLayerPaint{};
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(layers.frame, frame + 1);
    RetainedLayer* layer = layers.map.get(window_layer_id("scroller"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(layer->pending_paint));
  });
}

}  // namespace
}  // namespace brix
