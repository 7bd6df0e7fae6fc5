/*
 * Drives the item hooks by hand inside a test window and checks what they leave in the list state
 * of a retained layer. RecordingList stands in for the list: it opens a dependency scope, plants a
 * fresh state on the layer and makes its recording current, and its destructor undoes the last two
 * steps of that. Between the two, a test inserts hitboxes or reads entities and then compares the
 * recorded ranges with positions noted earlier. An item's range ends when the next item starts or
 * when finish_item is called, so the order of the hook calls is part of what is tested.
 */
#include "framework/fast/layers/list_item_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/window_layers.h"
#include "framework/testing/in_test_window.h"
#include "framework/window/window.h"

namespace brix {
namespace {

constexpr uint64_t kOwner = 77;

struct ItemModel {
  int value = 0;
};

Bounds<Pixels> row_box(float y) { return {{Pixels(0), Pixels(y)}, {Pixels(100), Pixels(20)}}; }

// A list layer recording its items, inside a dependency scope as a view's render is.
struct RecordingList {
  Window& window;
  App& app;
  GlobalElementId id;
  ReadPositions scope;

  // The scope opens before the positions are noted, because current_positions is dereferenced
  // below without a check.
  RecordingList(Window& w, App& a) : window(w), app(a), id(list_item_hooks::layer_id(w, kOwner)) {
    scope = dependency_scope::open(app);
    WindowLayers& layers = *window.retained().layers;
    RetainedLayer& layer = layers.map.ensure(id, layers.ids, layers.frame);
    ListLayerState state;
    state.owner = kOwner;
    state.viewport = {{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(100)}};
    state.region = state.viewport;
    // Every start is where the window and the read log stand now, so anything a test adds
    // afterwards falls into an item's ranges or the list's own.
    state.start_positions[0] = window.prepaint_index();
    state.dependency_positions[0] = (*dependency_scope::current_positions())[0];
    uint64_t nodes = window.layout_engine_slot()->recorded_count();
    state.layout_node_counts = {{nodes, nodes}};
    // The state moves into the layer first; the paint record is then built from the stored state,
    // since the local one has been moved from.
    layer.list_state = std::move(state);
    layers.set_current(list_item_hooks::new_paint_record(id, *layer.list_state));
  }
  // Ends the recording before the scope it ran in. The list state is left on the layer, which the
  // test about sweeping relies on.
  ~RecordingList() {
    window.retained().layers->take_current();
    dependency_scope::close(app, scope);
  }
  // Looks the layer up at each call and dereferences unchecked, so it is usable only while the
  // layer still has its list state.
  ListLayerState& state() { return *window.retained().layers->map.get(id)->list_state; }
};

// Answers 20 for whatever index it is asked, the same height row_box gives its boxes.
list_planning::ItemHeight twenty_each_row() {
  return [](uint64_t) -> std::optional<float> { return 20.0f; };
}

TEST(ListItemHooksTest, EachItemRecordsWhatItsPrepaintAdded) {
  testing::in_a_test_window([](Window& window, App& app) {
    Entity<ItemModel> first = app.new_entity<ItemModel>([](Context<ItemModel>&) { return ItemModel{}; });
    RecordingList list(window, app);
    list_planning::ItemHeight heights = twenty_each_row();

    Point<Pixels> origin{Pixels(0), Pixels(10)};
    list_item_hooks::start_item_prepaint(window, app, kOwner, 3, origin, heights);
    EXPECT_EQ(origin.y, Pixels(10)) << "the first item is the anchor";
    // The hitbox and the read happen between the two starts, so both must be credited to item 3
    // and neither to item 5.
    window.insert_hitbox(row_box(10), kHitboxNormal);
    app.entities().read(first.entity_id());

    // Laid out two items further on at a stale place: the anchor puts it 40 below.
    Point<Pixels> later{Pixels(0), Pixels(999)};
    // Starting item 5 also closes item 3. The new origin is the anchor's 10 plus the heights of
    // items 3 and 4, 10 + 20 + 20 = 50, and the stale 999 is overwritten.
    list_item_hooks::start_item_prepaint(window, app, kOwner, 5, later, heights);
    EXPECT_EQ(later.y, Pixels(50));
    // No further item starts, so the last one has to be closed explicitly.
    list_item_hooks::finish_item(window, app, kOwner);

    ListLayerState& state = list.state();
    EXPECT_EQ(state.laid_out_items, (std::vector<uint64_t>{3, 5}));
    ASSERT_EQ(state.item_records.size(), 2u);
    const ListItemRecord& three = state.item_records[0];
    EXPECT_EQ(three.key, 3u);
    EXPECT_EQ(three.prepaint.end.hitboxes, three.prepaint.start.hitboxes + 1);
    ASSERT_EQ(three.read_log_ranges.size(), 1u) << "without registrations one range";
    EXPECT_EQ(three.read_log_ranges[0].end, three.read_log_ranges[0].start + 1);
    EXPECT_EQ(three.lease_ranges.size(), 1u);
    const ListItemRecord& five = state.item_records[1];
    // Item 5 begins exactly where item 3 ended: nothing prepainted between the two is lost or
    // counted twice.
    EXPECT_EQ(five.prepaint.start, three.prepaint.end);
    // Nothing was read during item 5, yet it still holds a range, an empty one.
    EXPECT_EQ(five.read_log_ranges[0].start, five.read_log_ranges[0].end);
    EXPECT_FALSE(state.open_item);

    // Another owner's hooks touch nothing.
    Point<Pixels> elsewhere{};
    list_item_hooks::start_item_prepaint(window, app, kOwner + 1, 9, elsewhere, heights);
    EXPECT_FALSE(state.open_item);
    EXPECT_EQ(state.laid_out_items.size(), 2u);
  });
}

TEST(ListItemHooksTest, WhatTheRendererReadBeforeTheHookCountsForItsItem) {
  testing::in_a_test_window([](Window& window, App& app) {
    Entity<ItemModel> row = app.new_entity<ItemModel>([](Context<ItemModel>&) { return ItemModel{}; });
    RecordingList list(window, app);
    // Noted before the renderer runs; the expected ranges below are all counted from here.
    uint64_t before_render = (*dependency_scope::current_positions())[0];

    // The renderer notes its context, then reads while it builds item 4.
    list_item_hooks::item_context() =
        ListItemContext{4, before_render, window.prepaint_index().accessed_element_states};
    // Moves the log one entry on, so a context taken afterwards stands at before_render + 1 while
    // the slot still says before_render.
    app.entities().read(row.entity_id());
    std::optional<TakenListItemContext> taken = list_item_hooks::take_context(window, app);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(list_item_hooks::item_context()) << "taking empties the slot";
    // The key matches the slot's item, so the registration reaches back to the renderer's start
    // and includes the read.
    list_item_hooks::register_item(window, app, 4, taken);
    // Registered under another key the hook's own start stands.
    list_item_hooks::register_item(window, app, 6, taken);

    ListLayerState& state = list.state();
    ASSERT_EQ(state.registrations.size(), 2u);
    EXPECT_EQ(state.registrations[0].read_log, (LogRange{before_render, before_render + 1}));
    // For key 6 the range starts where the context was taken, which is already past the read, and
    // is therefore empty.
    EXPECT_EQ(state.registrations[1].read_log, (LogRange{before_render + 1, before_render + 1}));

    // An item context below the state's reference is ignored.
    list_item_hooks::item_context() = ListItemContext{4, 0, 0};
    std::optional<TakenListItemContext> early = list_item_hooks::take_context(window, app);
    // Raising the reference to before_render + 1 puts the context's start of 0 below it even if
    // the log was empty when the scope opened. The start then falls back to where the context was
    // taken.
    list.state().dependency_positions[0] = before_render + 1;
    list_item_hooks::register_item(window, app, 4, early);
    EXPECT_EQ(list.state().registrations.back().read_log.start, before_render + 1);

    // Item 4's record holds one range per registration and its own.
    Point<Pixels> origin{};
    list_planning::ItemHeight heights = twenty_each_row();
    // Key 4 has been registered twice by now and key 6 once. The item's own prepaint adds a third
    // range to the two of key 4, and key 6 contributes none.
    list_item_hooks::start_item_prepaint(window, app, kOwner, 4, origin, heights);
    list_item_hooks::finish_item(window, app, kOwner);
    ASSERT_EQ(list.state().item_records.size(), 1u);
    EXPECT_EQ(list.state().item_records[0].read_log_ranges.size(), 3u);
  });
}

TEST(ListItemHooksTest, AContextTakenWhileMeasuringOrWithoutARecordingYieldsNothing) {
  testing::in_a_test_window([](Window& window, App& app) {
    list_item_hooks::item_context() = ListItemContext{1, 0, 0};
    // The slot is emptied even when nothing is answered, so a leftover context cannot be credited
    // to a later item.
    EXPECT_FALSE(list_item_hooks::take_context(window, app)) << "no recording open";
    EXPECT_FALSE(list_item_hooks::item_context());

    RecordingList list(window, app);
    list_item_hooks::item_context() = ListItemContext{1, 0, 0};
    std::optional<TakenListItemContext> inside =
        window.layout_engine_slot()->while_measuring([&] { return list_item_hooks::take_context(window, app); });
    EXPECT_FALSE(inside);
    EXPECT_FALSE(list_item_hooks::item_context()) << "consumed all the same";
    // Registering an empty context must add nothing, so callers can pass on whatever take_context
    // answered.
    list_item_hooks::register_item(window, app, 1, inside);
    EXPECT_TRUE(list.state().registrations.empty());
  });
}

TEST(ListItemHooksTest, NoListStateOutlivesItsDraw) {
  testing::in_a_test_window([](Window& window, App& app) {
    GlobalElementId id;
    {
      // The inner block ends the recording while the state stays on the layer, so it is the sweep
      // that has to remove it.
      RecordingList list(window, app);
      id = list.id;
    }
    ASSERT_TRUE(window.retained().layers->map.get(id)->list_state);
    window.sweep_retained_layers();
    EXPECT_FALSE(window.retained().layers->map.get(id)->list_state);
  });
}

TEST(ListItemHooksTest, AListsLayerIdFollowsItsIdentityAndReachesFarForHitboxes) {
  testing::in_a_test_window([](Window& window, App&) {
    GlobalElementId a = list_item_hooks::layer_id(window, 1);
    EXPECT_EQ(list_item_hooks::layer_id(window, 1), a);
    EXPECT_NE(list_item_hooks::layer_id(window, 2), a) << "a replaced identity gets a layer of its own";

    ListLayerState state;
    // Viewport and region differ on purpose, so the checks below show that the hitbox region and
    // content bounds come from the region. Its top of 20 moves up by 1,000,000 and its height of
    // 300 grows by twice that, giving equal reach above and below.
    state.viewport = {{Pixels(0), Pixels(50)}, {Pixels(100), Pixels(100)}};
    state.region = {{Pixels(0), Pixels(20)}, {Pixels(100), Pixels(300)}};
    state.translation = {0, -4};
    LayerPaintRecord record = list_item_hooks::new_paint_record(a, state);
    ASSERT_TRUE(record.hitbox_region);
    EXPECT_EQ(record.hitbox_region->origin.y, Pixels(20 - 1'000'000));
    EXPECT_EQ(record.hitbox_region->size.height, Pixels(300 + 2'000'000));
    EXPECT_EQ(record.content_bounds, state.region);
    EXPECT_EQ(record.offset, state.translation);
    ASSERT_TRUE(record.offset_cell);
  });
}

}  // namespace
}  // namespace brix
