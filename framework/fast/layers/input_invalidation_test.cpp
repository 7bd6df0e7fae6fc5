/*
 * Checks what an input event does to layers that were moved since they were recorded. A small page
 * with one row view is opened and drawn in a real window; layers are then planted by hand in the
 * window's layer map, since the page itself paints none. Planting has to follow a draw, because
 * the planted data is read from the frame on screen. After that the event goes through the
 * window's dispatch, or straight to the functions under test where the state between them matters,
 * and render counts, frame counts, marks and the scroll snapshot are compared.
 */
#include "framework/fast/layers/input_invalidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/watched_entities.h"
#include "framework/elements/div/div.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/layout/layout_engine.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// A 100 x 40 row at the top of the window: it counts its renders, and a pointer move over it
// tells how many renders there had been when it arrived; a focusable field beside it.
struct CountedRow {
  // The counts lie outside the view, in the fixture, so that a test can read them without going
  // through the entity.
  int* renders = nullptr;
  std::vector<int>* moves_heard_after = nullptr;
  std::shared_ptr<FocusHandle> field;

  Div render(Window&, Context<CountedRow>&) {
    ++*renders;
    // The listener captures the two pointers by value, so it reads the live count when the move
    // arrives and not the count at the time it was recorded.
    Div row = div().id("row").on_mouse<MouseMoveEvent>(
        [renders = renders, heard = moves_heard_after](const MouseMoveEvent&, DispatchPhase phase, const Hitbox&,
                                                       ElementWindow&, App&) {
          // The listener is told the phase of each call; noting the bubble phase alone keeps one
          // move from being entered twice.
          if (phase == DispatchPhase::Bubble) heard->push_back(*renders);
        });
    row.style().size = {Length::pixels(100), Length::pixels(40)};
    // Tracking the handle is what gives the field a focusable dispatch node, which field_nodes
    // later looks up by the handle's id.
    Div input = div().id("field").track_focus(*field);
    input.style().size = {Length::pixels(100), Length::pixels(40)};
    Div both = div();
    // Flex puts the two side by side: the row spans x 0 to 100 and the field 100 to 200, so a
    // point at x = 10 meets the row alone.
    both.style().display = Display::Flex;
    both.style().size = {Length::pixels(200), Length::pixels(40)};
    both.children().push_back(AnyElement(std::move(row)));
    both.children().push_back(AnyElement(std::move(input)));
    return both;
  }
};

// The root view. It fills the window and holds the row as a view of its own, so that the row can
// render again while this count stands still; the tests tell a row repaint from a whole-window one
// by that.
struct CountedPage {
  int* renders = nullptr;
  Entity<CountedRow> row;

  Div render(Window& window, Context<CountedPage>&) {
    ++*renders;
    Div page = div();
    page.style().size = {Length::fraction(1), Length::fraction(1)};
    page.children().push_back(view_element(AnyView::of(row), window));
    return page;
  }
};

// NaN is unequal to 0 but neither above nor below it, so a translation of NaN has to count as
// moved, although an ordering test would miss it.
constexpr float kUnordered = std::numeric_limits<float>::quiet_NaN();
// The first point is inside the 100 x 40 row; the second, at y = 150, is below the content, which
// ends at y = 40, but still inside the 200 high window.
const Point<Pixels> kOverRow{Pixels(10), Pixels(10)};
const Point<Pixels> kOverNothing{Pixels(10), Pixels(150)};

// A path of one element with the hash of its name. The same name gives an equal id on each call,
// which is how a layer planted in one place is found again in another.
GlobalElementId layer_element(const std::string& name) {
  return {std::make_shared<const std::vector<ElementId>>(1, ElementId(SharedString(name))),
          std::hash<std::string>()(name)};
}

// The window under test and the counters its views write to. The views hold pointers into this
// object, so it has to stay where it was built while they can still render.
struct LayeredPage {
  testing::TestApp test;
  int page_renders = 0;
  int row_renders = 0;
  std::vector<int> moves_heard_after;
  std::shared_ptr<FocusHandle> field;
  // Empty until the window's build callback has made the row; the row has to exist before the
  // page, which takes a handle to it.
  std::optional<Entity<CountedRow>> row;
  WindowId id;

  LayeredPage() {
    {
      // The enclosing braces end this borrow of the App before in_window below takes its own.
      AppMut app = test.borrow();
      field = std::make_shared<FocusHandle>(app->focus_handles());
      base::Result<AnyWindowHandle> opened = app->open_window<CountedPage>({}, [&](Window&, App& app) {
        row = app.new_entity<CountedRow>([&](Context<CountedRow>&) {
          return CountedRow{&row_renders, &moves_heard_after, field};
        });
        return app.new_entity<CountedPage>([&](Context<CountedPage>&) { return CountedPage{&page_renders, *row}; });
      });
      if (!opened) base::fatal(opened.error().to_string());
      id = opened->id;
    }
    in_window([](Window& window, App& app) {
      // The size is set by hand before the first draw. That draw gives the rendered frame, with
      // its hitboxes, retained tree and dispatch nodes, that the lookups below depend on.
      window.paint_state().viewport_size = {Pixels(300), Pixels(200)};
      window.draw(app).clear(app.element_arena());
    });
  }
  // Runs `f` inside an update of the window and stops the test program if the window no longer
  // exists, so that a body that did not run cannot pass for a success.
  template <class F>
  void in_window(F f) {
    AppMut app = test.borrow();
    if (!app->update_window(id, [&](AnyView, Window& window, App& app) { f(window, app); })) {
      base::fatal("the window is gone");
    }
  }
  // The row view's element id, as the retained tree keeps its node.
  GlobalElementId row_view(const Window& window) const {
    const RetainedTree& tree = window.rendered_frame().retained_tree;
    for (size_t i = 0; i < tree.size(); ++i) {
      const GlobalElementId& node = tree.node(i).id;
      // The view's own id is the last element of its node's path. The size is tested first because
      // an empty path has no last element to read.
      if (node.size() > 0 && node.path->back() == ElementId::view(row->entity_id())) return node;
    }
    base::fatal("the row view made no node");
  }
  // Takes the first hitbox of the frame on screen that contains kOverRow, so the window must have
  // been drawn before.
  HitboxId row_hitbox(const Window& window) const {
    for (const Hitbox& hitbox : window.rendered_frame().hitboxes) {
      if (bounds_contain(hitbox.bounds, kOverRow)) return hitbox.id;
    }
    base::fatal("no hitbox over the row");
  }
  // The dispatch nodes the focused field made in the frame on screen.
  PrepaintRange field_nodes(const Window& window) const {
    std::optional<size_t> node = window.rendered_frame().dispatch_tree.focusable_node_id(field->id());
    if (!node) base::fatal("the field made no dispatch node");
    // A half-open range of a single dispatch node: for node 5 it starts at 5 and ends at 6. The
    // other positions keep their defaults.
    PrepaintRange range;
    range.start.dispatch_nodes = *node;
    range.end.dispatch_nodes = *node + 1;
    return range;
  }
};

// A layer as a scroll layer leaves it once replayed away from where it was recorded.
struct PlantedLayer {
  // A case that gives the name alone gets the defaults: a layer of the row view, moved up by 40,
  // with no hitbox and no recorded paint.
  std::string name;
  enum class Owner : uint8_t { RowView, NotAView, None } owner = Owner::RowView;
  Point<float> translation{0, -40};
  bool holds_row_hitbox = false;
  // Its recorded dispatch nodes: the field's, or none of the field's; recorded in the frame
  // on screen or in an earlier one.
  enum class Nodes : uint8_t { NotRecorded, Field, Elsewhere, FieldInAnEarlierFrame } nodes = Nodes::NotRecorded;
  // The row's hitbox kept by one of its list items instead.
  bool row_hitbox_in_item = false;
};

// Files the layer under its name and fills in just the state the invalidation is to look at. The
// window must have been drawn, as the row's node, its hitbox and the field's dispatch node come
// from the rendered frame.
void plant(LayeredPage& page, Window& window, const PlantedLayer& planted) {
  WindowLayers& layers = *window.retained().layers;
  RetainedLayer& layer = layers.map.ensure(layer_element(planted.name), layers.ids, layers.frame);
  switch (planted.owner) {
    case PlantedLayer::Owner::RowView:
      layer.owner_view = page.row_view(window);
      break;
    case PlantedLayer::Owner::NotAView:
      // This id does not end in a view's element, so no view can be found from it to render again.
      layer.owner_view = layer_element("a plain element");
      break;
    case PlantedLayer::Owner::None:
      break;
  }
  layer.translation_since_paint = planted.translation;
  if (planted.holds_row_hitbox) layer.hitbox_copies.push_back(Hitbox{page.row_hitbox(window), {}, {}, 0});
  if (planted.row_hitbox_in_item) layer.items[3].hitboxes.push_back(Hitbox{page.row_hitbox(window), {}, {}, 0});
  // Without a recorded paint the layer has no dispatch nodes to compare with the focused one, so a
  // key leaves it alone.
  if (planted.nodes == PlantedLayer::Nodes::NotRecorded) return;
  layer.recorded_paint.emplace();
  // For Elsewhere the paint exists but keeps its default range, which does not take in the field's
  // node.
  if (planted.nodes != PlantedLayer::Nodes::Elsewhere)
    layer.recorded_paint->prepaint_positions = page.field_nodes(window);
  // The layers' frame number is one ahead of the frame on screen: at 7, a layer painted in the
  // frame on screen has 6 and one from an earlier frame has 5.
  layer.last_painted_frame = layers.frame - (planted.nodes == PlantedLayer::Nodes::FieldInAnEarlierFrame ? 2 : 1);
}

PlatformInputEvent key_a() {
  base::Result<Keystroke> a = Keystroke::parse("a");
  if (!a) base::fatal(a.error().to_string());
  return KeyDownEvent{*a};
}

TEST(InputInvalidationTest, TheTranslatedLayersAnEventConcernsAreRepaintedBeforeItIsDispatched) {
  using Owner = PlantedLayer::Owner;
  using Nodes = PlantedLayer::Nodes;
  const PlatformInputEvent move_over_row = MouseMoveEvent{kOverRow, std::nullopt, {}};
  // The press lands on nothing on purpose: the layers it marks cannot have been picked by
  // position.
  const PlatformInputEvent press = MouseDownEvent{MouseButton::Left, kOverNothing, {}, 1};
  struct Case {
    const char* name;
    std::vector<PlantedLayer> layers;
    bool focus_field;
    PlatformInputEvent event;
    // The names of the layers expected to be marked, in the order they were planted, since the
    // check collects them in that order.
    std::vector<std::string> marked;
    // What the redraw before the dispatch rendered again: the row, or the whole page.
    bool row_rendered;
    bool page_rendered;
  };
  // Each case gets a fresh page. In the case of no view, "list" and "sibling" are moved and get
  // marked, "still" at {0, 0} does not, and the page renders too because no single view can be
  // redrawn for "list". In the last case the pointer is over "list" alone, but "sibling" has the
  // same view and is marked along with it.
  for (const Case& c : std::vector<Case>{
           {"a move over a translated layer's hitbox",
            {{"list", Owner::RowView, {0, -40}, true}},
            false,
            move_over_row,
            {"list"},
            true,
            false},
           {"a move over a hitbox a list item of a translated layer recorded",
            {{"list", Owner::RowView, {0, -40}, false, Nodes::NotRecorded, true}},
            false,
            move_over_row,
            {"list"},
            true,
            false},
           {"a move over nothing",
            {{"list", Owner::RowView, {0, -40}, true}},
            false,
            MouseMoveEvent{kOverNothing, std::nullopt, {}},
            {},
            false,
            false},
           {"a move over a layer shown where it was recorded",
            {{"list", Owner::RowView, {0, 0}, true}},
            false,
            move_over_row,
            {},
            false,
            false},
           {"a move over a layer moved by NaN",
            {{"list", Owner::RowView, {kUnordered, 0}, true}},
            false,
            move_over_row,
            {"list"},
            true,
            false},
           {"a key with nothing focused", {{"list"}}, false, key_a(), {}, false, false},
           {"a key with the focus inside the layer",
            {{"list", Owner::RowView, {0, -40}, false, Nodes::Field}},
            true,
            key_a(),
            {"list"},
            true,
            false},
           {"a key with the focus elsewhere",
            {{"list", Owner::RowView, {0, -40}, false, Nodes::Elsewhere}},
            true,
            key_a(),
            {},
            false,
            false},
           {"a key over nodes of an earlier frame",
            {{"list", Owner::RowView, {0, -40}, false, Nodes::FieldInAnEarlierFrame}},
            true,
            key_a(),
            {"list"},
            true,
            false},
           {"a press concerns every translated layer",
            {{"list"}, {"still", Owner::RowView, {0, 0}}, {"sibling", Owner::RowView, {3, 0}}},
            false,
            press,
            {"list", "sibling"},
            true,
            false},
           {"a layer of no view repaints every translated layer and the window",
            {{"list", Owner::None}, {"still", Owner::RowView, {0, 0}}, {"sibling", Owner::RowView, {3, 0}}},
            false,
            press,
            {"list", "sibling"},
            true,
            true},
           {"a layer of a plain element likewise",
            {{"list", Owner::NotAView}, {"sibling", Owner::RowView, {3, 0}}},
            false,
            press,
            {"list", "sibling"},
            true,
            true},
           {"a layer of a moved view marks the view's other moved layers",
            {{"list", Owner::RowView, {0, -40}, true}, {"sibling", Owner::RowView, {3, 0}}},
            false,
            move_over_row,
            {"list", "sibling"},
            true,
            false},
       }) {
    LayeredPage page;
    page.in_window([&](Window& window, App& app) {
      // Focus is set before the draw below, so that the change of focus is already drawn when the
      // counting starts.
      if (c.focus_field) window.focus(*page.field, app);
      // The first key turns the window to keyboard use, which redraws it whole.
      if (std::holds_alternative<KeyDownEvent>(c.event)) window.dispatch_input(key_a(), app);
      // Leaves the window freshly drawn, so that a frame counted later is due to the event and not
      // to this preparation.
      window.draw(app).clear(app.element_arena());
    });
    int rows_before = page.row_renders;
    int pages_before = page.page_renders;
    // Row and page are rendered in the same redraw, so one frame is expected even where both flags
    // are set.
    bool redraw_expected = c.row_rendered || c.page_rendered;
    page.in_window([&](Window& window, App& app) {
      // The layers are planted after the last preparing draw and right before the dispatch, so no
      // frame comes between them and the event.
      for (const PlantedLayer& planted : c.layers) plant(page, window, planted);
      uint64_t frames = window.frames_drawn();
      uint64_t counted = window.layout_engine_slot()->counters().layers_invalidated_by_input;
      window.dispatch_input(c.event, app);
      EXPECT_EQ(window.frames_drawn(), frames + (redraw_expected ? 1 : 0)) << c.name;
      std::vector<std::string> marked;
      for (const PlantedLayer& planted : c.layers) {
        const RetainedLayer* layer = window.retained().layers->map.get(layer_element(planted.name));
        // The marks can be read after the redraw because the page paints no layer of these names,
        // so nothing records them anew. A layer no longer in the map counts as unmarked.
        if (layer != nullptr && layer->force_record) marked.push_back(planted.name);
      }
      EXPECT_EQ(marked, c.marked) << c.name;
      EXPECT_EQ(window.layout_engine_slot()->counters().layers_invalidated_by_input > counted, redraw_expected)
          << c.name;
    });
    EXPECT_EQ(page.row_renders > rows_before, c.row_rendered) << c.name;
    EXPECT_EQ(page.page_renders > pages_before, c.page_rendered) << c.name;
  }
}

TEST(InputInvalidationTest, TheMoveMeetsTheRowDrawnForIt) {
  LayeredPage page;
  // The count before the event. If it is 1, the move must hear 2; hearing 1 would mean it was
  // delivered before the redraw. Comparing whole vectors also checks that the move was heard
  // exactly once.
  int renders = page.row_renders;
  page.in_window([&](Window& window, App& app) {
    plant(page, window, {"list", PlantedLayer::Owner::RowView, {0, -40}, true});
    window.dispatch_input(MouseMoveEvent{kOverRow, std::nullopt, {}}, app);
  });
  EXPECT_EQ(page.moves_heard_after, std::vector<int>{renders + 1}) << "rendered again before the move arrived";
}

TEST(InputInvalidationTest, AScrollKeepsASnapshotUntilTheNextEvent) {
  LayeredPage page;
  const ScrollWheelEvent wheel{kOverRow, ScrollPixels{0, -40}, {}, TouchPhase::Moved};
  page.in_window([&](Window& window, App& app) {
    window.dispatch_input(wheel, app);
    EXPECT_FALSE(window.retained().scroll_snapshot) << "no layers, nothing to compare";
    EXPECT_TRUE(window.retained().hover_freeze->started) << "the scroll froze hover";

    plant(page, window, {"list", PlantedLayer::Owner::RowView, {0, -40}, true});
    uint64_t frames = window.frames_drawn();
    // Called directly because a full dispatch would take the snapshot again before it could be
    // looked at, as the last step of this test shows.
    window_layers::invalidate_layers_for_input(window, wheel, app);
    EXPECT_TRUE(window.retained().scroll_snapshot);
    EXPECT_EQ(window.frames_drawn(), frames) << "a scroll tests no layer and draws nothing";
    EXPECT_FALSE(window.retained().layers->map.get(layer_element("list"))->force_record);

    window_layers::invalidate_layers_for_input(window, MouseMoveEvent{kOverNothing, std::nullopt, {}}, app);
    EXPECT_FALSE(window.retained().scroll_snapshot) << "any other event drops it";

    // A new snapshot is needed here, since the move just dropped the former one; this time a draw
    // ends it instead of an event.
    window_layers::invalidate_layers_for_input(window, wheel, app);
    window.draw(app).clear(app.element_arena());
    EXPECT_FALSE(window.retained().scroll_snapshot) << "the next frame takes it";

    window.dispatch_input(wheel, app);
    EXPECT_FALSE(window.retained().scroll_snapshot) << "the end of the scroll's dispatch takes it";
  });
}

// What a scroll's dispatch did to the row view a layer watches: the notifications it heard,
// those the framework counted as its own, and whether anything else in the App changed.
TEST(InputInvalidationTest, AScrollsOwnNotificationsAreCountedAsTheFrameworksOwn) {
  // The row ends with own_before + heard when some but not all of the heard notifications were
  // counted and nothing else changed; otherwise with own_before + counted_own. With 3 before, 2
  // heard and 1 counted, the count goes from 3 to 4 during the dispatch and to 5 when the missing
  // one is carried over.
  struct Case {
    const char* name;
    uint64_t own_before;
    uint64_t heard;
    uint64_t counted_own;
    bool app_changed;
    uint64_t own_after;
    // Let go and watched anew during the dispatch, after this many notifications before it.
    uint64_t rewatched_after = 0;
  };
  for (const Case& c : std::vector<Case>{
           {"one of two counted: the other was the scroll's too", 0, 2, 1, false, 2},
           {"counted before the scroll as well", 3, 2, 1, false, 5},
           {"every one counted already", 0, 1, 1, false, 1},
           {"none counted: the view changed", 0, 2, 0, false, 0},
           {"something else changed in the App meanwhile", 0, 2, 1, true, 1},
           {"watched anew: the counts before and after do not compare", 0, 1, 1, false, 1, 3},
       }) {
    LayeredPage page;
    const ScrollWheelEvent wheel{kOverRow, ScrollPixels{0, -40}, {}, TouchPhase::Moved};
    page.in_window([&](Window& window, App& app) {
      plant(page, window, {"list", PlantedLayer::Owner::RowView, {0, -40}, true});
      EntityId row = page.row->entity_id();
      // The row must be watched before it is notified, as the snapshot compares counts of watched
      // entities. Each acquire here is paired with a release, so the next case starts without this
      // watch.
      WatchedEntities::current().acquire(row);
      EntityIdMap<uint64_t>& self_notifies = window.retained().layers->invalidation.self_notifies;
      // An entry is made only for a count above zero, so the other cases also cover a view that
      // has no entry when the scroll begins.
      if (c.own_before > 0) self_notifies[row] = c.own_before;
      for (uint64_t i = 0; i < c.rewatched_after; ++i) app.notify(row);

      window_layers::invalidate_layers_for_input(window, wheel, app);
      // The snapshot was taken with 3 notifications, while the new watch hears just 1. An unsigned
      // 1 - 3 would wrap to a huge number, so such counts must not be subtracted.
      if (c.rewatched_after > 0) {
        WatchedEntities::current().release(row);
        WatchedEntities::current().acquire(row);
      }
      for (uint64_t i = 0; i < c.heard; ++i) app.notify(row);
      if (c.counted_own > 0) self_notifies[row] += c.counted_own;
      // Moves one of the App's change counters, so that the change position no longer equals the
      // one in the snapshot. The type given serves merely as a key.
      if (c.app_changed) app.stamp_global_change(TypeId::of<Case>());
      window_layers::carry_over_scroll_notifications(window, app);

      EXPECT_EQ(self_notifies[row], c.own_after) << c.name;
      EXPECT_FALSE(window.retained().scroll_snapshot) << c.name;
      WatchedEntities::current().release(row);
    });
  }
}

}  // namespace
}  // namespace brix
