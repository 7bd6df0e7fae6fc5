/*
 * Checks scroll layers at three levels. The first tests call the layer's static methods directly,
 * on windows whose frame counter, policy state and masks are set by hand, to pin when an element
 * is recorded, reused or left plain and what region a recording covers. The next ones replay or
 * shift ranges of hitboxes, tooltips and listeners and compare the positions that result. The last
 * drives two windows with the same page, one with layers and one without, through the same wheel
 * input and expects the same hitboxes and listener counts from both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/div/div.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/testing/in_test_window.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// Builds an id from a one-name path together with the hash the element stack computes for it, so
// the same name yields the same key in the layer map.
GlobalElementId scroll_test_id(const char* name) {
  ElementIdStack stack;
  stack.push(ElementId(name));
  return GlobalElementId{std::make_shared<const std::vector<ElementId>>(stack.ids()), stack.top_hash()};
}

Bounds<Pixels> scroll_rect(float x, float y, float width, float height) {
  return {{Pixels(x), Pixels(y)}, {Pixels(width), Pixels(height)}};
}

// Draws one frame and at once clears what the draw returned with the app's element arena, so that
// no frame's elements linger into the next.
void draw_scroll_frame(Window& window, App& app) { window.draw(app).clear(app.element_arena()); }

// A request for a vertical scroller of 200 by 500 at y 100 over `content` of content.
ScrollLayerRequest vertical_request(std::optional<GlobalElementId> id, float offset, float content) {
  // The content origin equals the element's origin, so at offset 0 the content starts at y 100.
  // Negative offsets move it up: -2000 puts its start at -1900.
  ScrollLayerRequest request;
  request.id = std::move(id);
  request.bounds = scroll_rect(0, 100, 200, 500);
  request.content_origin = {Pixels(0), Pixels(100)};
  request.content_size = {Pixels(200), Pixels(content)};
  request.scroll_offset = {Pixels(0), Pixels(offset)};
  request.scrolls_y = true;
  return request;
}

// The element changed in the frame before this one and again now: the policy records it.
void make_ready_to_record(Window& window, const GlobalElementId& id) {
  WindowLayers& layers = *window.retained().layers;
  layers.check_viewport(window.viewport_size(), window.scale_factor());
  // The number only has to leave room for a frame before it: the last change is put in frame 4 and
  // the present one in the invalidated set.
  layers.frame = 5;
  RetainedLayer& layer = layers.map.ensure(id, layers.ids, layers.frame);
  layer.policy.last_invalidated = layers.frame - 1;
  layer.policy.consecutive = 1;
  layers.invalidation.invalidated.insert(id);
}

// Each row but the last breaks a condition that prepaint tests before it asks the policy, so those
// must come back plain without being declined. The last row meets them all, and an element the
// policy has no history for is declined.
TEST(ScrollLayerTest, ElementsThatCannotBeLayersArePlainWithTheirOffsetSnapped) {
  struct Case {
    const char* name;
    bool has_id;
    bool scrolls;
    bool layers_on;
    bool recording_open;
    float offset;
    float snapped;
    bool declined;
  };
  // At a scale of 1.5 an offset of 1 is 1.5 device pixels and snaps to 1, which is 0.6666667; -3
  // is -4.5 and snaps to -4, which is -2.6666667. Halves go toward zero in both directions.
  for (const Case& c : std::vector<Case>{
           {"no id", false, true, true, false, 1.0f, 0.6666667f, false},
           {"no id, scrolled up", false, true, true, false, -1.0f, -0.6666667f, false},
           {"no scrolling axis", true, false, true, false, -3.0f, -2.6666667f, false},
           {"layers switched off", true, true, false, false, -1.0f, -0.6666667f, false},
           {"inside another recording", true, true, true, true, -1.0f, -0.6666667f, false},
           {"the policy paints it directly", true, true, true, false, -1.0f, -0.6666667f, true},
       }) {
    testing::in_a_test_window([&](Window& window, App& app) {
      draw_scroll_frame(window, app);
      // The scale is changed after the first draw and directly in the paint state, so it affects
      // the snapping under test and not that frame.
      window.paint_state().scale_factor = 1.5f;
      window.set_scroll_layers_enabled(c.layers_on);
      WindowLayers& layers = *window.retained().layers;
      // An empty record is enough to make the layers report an open recording.
      if (c.recording_open) layers.set_current(LayerPaintRecord{});
      ScrollLayerRequest request =
          vertical_request(c.has_id ? std::optional(scroll_test_id("scroller")) : std::nullopt, c.offset, 10000);
      request.scrolls_y = c.scrolls;
      ScrollLayerOutcome outcome = RetainedLayer::prepaint(window, app, request);
      EXPECT_EQ(outcome.kind, ScrollLayerKind::Plain) << c.name;
      EXPECT_FLOAT_EQ(outcome.offset.y.value, c.snapped) << c.name;
      EXPECT_EQ(outcome.declined, c.declined) << c.name;
      // Takes away the record opened by hand, as prepaint leaves it untouched in a plain outcome.
      layers.take_current();
    });
  }
}

// At the top of the content the region starts at max(100, -900) = 100, since there is nothing
// above, and runs to min(1600, 10100) = 1600. The other rows have it cut on neither side, or
// widened to the mask's end.
TEST(ScrollLayerTest, ARecordingCoversUpToTwoVisibleExtentsAroundTheVisiblePart) {
  struct Case {
    const char* name;
    float offset;
    float content;
    float top;
    float bottom;
  };
  for (const Case& c : std::vector<Case>{
           {"scrolled into the middle", -2000, 10000, -900, 1600},
           {"at its top", 0, 10000, 100, 1600},
           {"shorter than the mask", 0, 300, 100, 600},
       }) {
    testing::in_a_test_window([&](Window& window, App& app) {
      draw_scroll_frame(window, app);
      GlobalElementId id = scroll_test_id("scroller");
      make_ready_to_record(window, id);
      // Stands for the mask under which the scroller itself is prepainted; the recording region is
      // derived from it.
      window.push_content_mask(scroll_rect(0, 100, 200, 500));
      // Counted with the element's mask already on the stack, so the comparison further down shows
      // that finish_prepaint removed the recording's mask and nothing else.
      size_t masks = window.paint_state().content_mask_stack.size();

      ScrollLayerOutcome outcome = RetainedLayer::prepaint(window, app, vertical_request(id, c.offset, c.content));
      ASSERT_EQ(outcome.kind, ScrollLayerKind::Recording) << c.name;
      WindowLayers& layers = *window.retained().layers;
      ASSERT_TRUE(layers.has_current()) << c.name;
      const LayerPaintRecord& record = *layers.current;
      EXPECT_EQ(record.viewport_bounds, scroll_rect(0, 100, 200, 500)) << c.name;
      EXPECT_EQ(record.content_bounds, scroll_rect(0, c.top, 200, c.bottom - c.top)) << c.name;
      EXPECT_EQ(record.extra_offset.y.value, c.offset) << c.name;
      // While the recording is open, the window's current mask is the whole region and no longer
      // the visible part.
      EXPECT_EQ(window.content_mask().bounds, scene_bounds(scroll_rect(0, c.top, 200, c.bottom - c.top))) << c.name;

      // A hitbox registered inside shows only where the element shows; the layer keeps its
      // whole mask for the frames that replay it.
      Hitbox hitbox = window.insert_hitbox(scroll_rect(0, -800, 200, 1400), kHitboxNormal);
      EXPECT_EQ(hitbox.content_mask.bounds, scene_bounds(scroll_rect(0, 100, 200, 500))) << c.name;
      ASSERT_EQ(layers.current->hitbox_masks.size(), 1u) << c.name;
      EXPECT_EQ(layers.current->hitbox_masks[0], scroll_rect(0, c.top, 200, c.bottom - c.top)) << c.name;

      RetainedLayer::finish_prepaint(window, app);
      EXPECT_FALSE(layers.has_current()) << c.name;
      EXPECT_EQ(window.paint_state().content_mask_stack.size(), masks) << c.name;
      // The pending paint can hold either a new record or an order to reuse the old one; after a
      // recording it must be the record.
      const auto* pending = std::get_if<LayerPaintRecord>(&layers.map.get(id)->pending_paint);
      ASSERT_NE(pending, nullptr) << c.name;
      // The end index was taken after the hitbox was inserted, so the range covers exactly that
      // one.
      EXPECT_EQ(pending->prepaint_positions.end.hitboxes, pending->prepaint_positions.start.hitboxes + 1) << c.name;
      // Balances the mask pushed by the test, which finish_prepaint leaves in place.
      window.pop_content_mask();
    });
  }
}

// The rows vary one condition at a time around a reuse that is allowed. The last row shows that
// the check only ever weakens a decision: a repaint is not turned into a reuse even when
// everything for one is there.
TEST(ScrollLayerTest, AReuseNeedsARecordingPaintedInTheFrameJustBefore) {
  struct Case {
    const char* name;
    LayerDecision asked;
    bool recorded;
    bool forced;
    uint64_t painted_frames_ago;
    LayerDecision expected;
  };
  constexpr LayerDecision kReuse = LayerDecision::Reuse;
  constexpr LayerDecision kRepaint = LayerDecision::Repaint;
  for (const Case& c : std::vector<Case>{
           {"clean and painted last frame", kReuse, true, false, 1, kReuse},
           {"painted two frames ago", kReuse, true, false, 2, kRepaint},
           {"never recorded", kReuse, false, false, 1, kRepaint},
           {"forced to record", kReuse, true, true, 1, kRepaint},
           {"a repaint stays one", kRepaint, true, false, 1, kRepaint},
       }) {
    testing::in_a_test_window([&](Window& window, App&) {
      WindowLayers& layers = *window.retained().layers;
      layers.frame = 10;
      GlobalElementId id = scroll_test_id("scroller");
      RetainedLayer& layer = layers.map.ensure(id, layers.ids, layers.frame);
      // An empty recording will do, because the decision asks only whether there is one.
      if (c.recorded) layer.recorded_paint.emplace();
      layer.force_record = c.forced;
      // With the frame set to 10, this gives frame 9 for one frame ago and 8 for two.
      layer.last_painted_frame = layers.frame - c.painted_frames_ago;
      // A nonzero translation makes the reset visible: a confirmed reuse keeps -40, while a
      // repaint sets it to 0 because the new recording starts from its own offset.
      layer.translation_since_paint = {0, -40};
      EXPECT_EQ(RetainedLayer::confirm_decision(window, id, c.asked), c.expected) << c.name;
      EXPECT_FALSE(layer.force_record) << c.name << ": the flag is read once";
      float kept = c.expected == kReuse ? -40 : 0;
      EXPECT_EQ(layer.translation_since_paint.y, kept) << c.name;
    });
  }
}

// A row that registers what a layer must carry: a hitbox and a tooltip request as it is
// prepainted, a mouse listener as it is painted.
struct ProbeRow {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  AnyView tooltip_view;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    Style style;
    style.size = {Length::pixels(200), Length::pixels(30)};
    return {window.request_layout(style, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                          ElementWindow& window, App&) {
    window.insert_hitbox(bounds, kHitboxNormal);
    window.set_tooltip(
        tooltip_view, bounds.origin,
        std::make_shared<TooltipCheck>([](const Bounds<Pixels>&, ElementWindow&, App&) { return false; }));
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
             ElementWindow& window, App&) {
    window.on_mouse_event([](const MouseEvent&, DispatchPhase, ElementWindow&, App&) {});
  }
};

// Three rows take 90 of the list's 100 in height, so all of them are visible. Nothing scrolls
// here, which leaves the frame's outputs free of any scroll layer.
struct ProbeList {
  int rows = 3;
  Div render(Window& window, Context<ProbeList>&) {
    Div list = div();
    list.style().size = {Length::pixels(200), Length::pixels(100)};
    list.style().display = Display::Flex;
    list.style().flex_direction = FlexDirection::Column;
    for (int i = 0; i < rows; ++i) list.children().emplace_back(ProbeRow{*window.root_view()});
    return list;
  }
};

// Replays a drawn frame's outputs by hand, with no layer involved, once as a layer at rest and
// once as one that moved. The offset is -40 in both runs; only the flag differs, so the flag alone
// must decide what happens to the tooltips.
TEST(ScrollLayerTest, AReplayMovesTheRecordedHitboxesAndCarriesListenersAndTooltipsAlong) {
  for (bool unchanged : {true, false}) {
    testing::TestApp test;
    AppMut app = test.borrow();
    AnyWindowHandle handle =
        app->open_window<ProbeList>({},
                                    [](Window&, App& app) {
                                      return app.new_entity<ProbeList>([](Context<ProbeList>&) { return ProbeList{}; });
                                    })
            .value();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      draw_scroll_frame(window, app);
      // A reference, not a copy: the later checks look through it to see what the replays took out
      // of this frame.
      const Frame& drawn = window.rendered_frame();
      ASSERT_EQ(drawn.hitboxes.size(), 3u);
      ASSERT_EQ(drawn.tooltip_requests.size(), 3u);
      ASSERT_EQ(drawn.mouse_listeners.size(), 3u);
      // Copied before the replay, so the expected positions are computed from the hitboxes as they
      // were drawn.
      std::vector<Hitbox> copies = drawn.hitboxes;

      // The start indices stay at their defaults, so with the ends at 3 the range spans the three
      // rows' hitboxes and tooltip requests.
      PrepaintRange prepaint;
      prepaint.end.hitboxes = 3;
      prepaint.end.tooltip_requests = 3;
      // Where the next frame's outputs begin at this moment; replayed items are expected from here
      // on.
      PrepaintIndex before = window.prepaint_index();
      Bounds<Pixels> viewport = scroll_rect(0, 0, 200, 50);
      PrepaintRange moved =
          RetainedLayer::replay_prepaint(window, prepaint, copies, {Pixels(0), Pixels(-40)}, viewport, unchanged, true);
      EXPECT_EQ(moved.start, before);
      EXPECT_EQ(moved.end.hitboxes, before.hitboxes + 3);
      const std::vector<Hitbox>& replayed = window.next_frame().hitboxes;
      for (size_t i = 0; i < 3; ++i) {
        const Hitbox& hitbox = replayed[before.hitboxes + i];
        // The id must survive the replay while the bounds move. The mask moves too and is then cut
        // to the viewport, which is only 50 high: the third row, drawn from 60 to 90, lands at 20
        // to 50.
        EXPECT_EQ(hitbox.id, copies[i].id) << i;
        EXPECT_EQ(hitbox.bounds.origin.y.value, copies[i].bounds.origin.y.value - 40) << i;
        EXPECT_EQ(hitbox.content_mask.bounds,
                  clip_to(translated(copies[i].content_mask.bounds, 0, -40), scene_bounds(viewport)))
            << i;
      }
      // A tooltip stays with the pointer it was placed against: it goes along only while the
      // layer did not move, and a request carried on is gone from the frame it left.
      uint64_t carried = unchanged ? 3 : 0;
      EXPECT_EQ(moved.end.tooltip_requests - moved.start.tooltip_requests, carried);
      EXPECT_EQ(drawn.tooltip_requests[0].view.has_value(), !unchanged);

      PaintRange paint;
      paint.end.mouse_listeners = 3;
      // Listeners are carried over by a separate call with its own range, since they are
      // registered during paint and not during prepaint.
      PaintRange listeners = RetainedLayer::replay_records(window, paint, true);
      EXPECT_EQ(listeners.end.mouse_listeners - listeners.start.mouse_listeners, 3u);
      EXPECT_EQ(listeners.end.scene_ops, listeners.start.scene_ops) << "the layer emits its scene itself";
      // A moved std::function leaves an empty one behind, which reads as false.
      EXPECT_FALSE(drawn.mouse_listeners[0]) << "listeners move";
    }));
  }
}

// When a node's outputs are copied to new positions, the recorded ranges of a list layer inside it
// must shift by the same distance, or its next replay would read the wrong entries. Three rows
// show what keeps a layer where it is: a gap in painting, not being a list layer, and a range that
// starts outside the node.
TEST(ScrollLayerTest, ListLayersInsideACopiedNodeFollowItsCopy) {
  struct Case {
    const char* name;
    bool list_layer;
    uint64_t painted_frames_ago;
    uint64_t hitbox_start;  // the node's range is hitboxes 10 to 20
    bool moves;
  };
  for (const Case& c : std::vector<Case>{
           {"a list layer inside the node", true, 1, 12, true},
           {"painted two frames ago", true, 2, 12, false},
           {"a scroll layer", false, 1, 12, false},
           {"starting one before the node", true, 1, 9, false},
       }) {
    testing::in_a_test_window([&](Window& window, App&) {
      WindowLayers& layers = *window.retained().layers;
      layers.frame = 10;
      RetainedLayer& layer = layers.map.ensure(scroll_test_id("list"), layers.ids, layers.frame);
      layer.policy.is_list_layer = c.list_layer;
      layer.last_painted_frame = layers.frame - c.painted_frames_ago;
      RecordedLayerPaint& recording = layer.recorded_paint.emplace();
      recording.prepaint_positions.start.hitboxes = c.hitbox_start;
      recording.prepaint_positions.end.hitboxes = 15;
      // The recording holds scene positions 7 to 9 and listeners 4 to 6; only the listeners are
      // expected to follow the copy.
      recording.paint_positions.start.scene_ops = 7;
      recording.paint_positions.start.mouse_listeners = 4;
      recording.paint_positions.end.scene_ops = 9;
      recording.paint_positions.end.mouse_listeners = 6;

      PrepaintRange node;
      node.start.hitboxes = 10;
      node.end.hitboxes = 20;
      // The node goes from 10 to 30, a shift of 20, so a range of 12 to 15 becomes 32 to 35.
      PrepaintIndex copied_to;
      copied_to.hitboxes = 30;
      RetainedLayer::move_prepaint_positions(window, node, copied_to);
      uint64_t start = c.moves ? 32 : c.hitbox_start;
      EXPECT_EQ(recording.prepaint_positions.start.hitboxes, start) << c.name;
      EXPECT_EQ(recording.prepaint_positions.end.hitboxes, c.moves ? 35u : 15u) << c.name;

      // The listeners shift by 10, from 2 to 12, so 4 becomes 14. They lie inside the node in all
      // four rows, yet stay put in the ones that did not qualify for the prepaint move.
      PaintRange painted_node;
      painted_node.start.mouse_listeners = 2;
      painted_node.end.mouse_listeners = 8;
      PaintIndex painted_to;
      painted_to.mouse_listeners = 12;
      RetainedLayer::move_paint_positions(window, painted_node, painted_to);
      EXPECT_EQ(recording.paint_positions.start.mouse_listeners, c.moves ? 14u : 4u) << c.name;
      EXPECT_EQ(recording.paint_positions.start.scene_ops, 7u) << c.name << ": the layer's own scene";
      // Following the copy also counts as being painted in this frame, which confirm_decision will
      // require in the next one.
      EXPECT_EQ(layer.last_painted_frame == layers.frame, c.moves) << c.name;
    });
  }
}

// An opaque card holding a scroller of probe rows, which the wheel scrolls.
struct ScrolledProbes {
  // Has no effect on layout, so changing it alters the page while its hitboxes stay where they
  // were.
  float lightness = 1;
  Div render(Window& window, Context<ScrolledProbes>&) {
    // The id is what makes the list a candidate for a layer; without one prepaint leaves it plain.
    Div list = div().id("rows");
    list.style().size = {Length::pixels(200), Length::pixels(90)};
    list.style().overflow = {Overflow::Hidden, Overflow::Scroll};
    // Twenty rows of 30 make 600 of content in a window of 90, so a recording covers up to 180
    // beyond the visible part on either side, far more than the 80 the test scrolls.
    for (int i = 0; i < 20; ++i) list.children().emplace_back(ProbeRow{*window.root_view()});
    Div card = div();
    Background fill;
    fill.solid = Hsla{0, 0, lightness, 1};
    card.style().background = fill;
    card.style().size = {Length::pixels(300), Length::pixels(200)};
    card.children().emplace_back(std::move(list));
    return card;
  }
};

// The same page with layers on or off: what a frame leaves for hit testing and input.
struct ProbedWindow {
  // Declared before `app`, which borrows from it: members are built in this order and destroyed in
  // reverse, so the borrow ends first.
  testing::TestApp test;
  AppMut app = test.borrow();
  // Empty until the window's builder creates the view; kept so the test can change the page later.
  std::optional<Entity<ScrolledProbes>> view;
  AnyWindowHandle window;

  explicit ProbedWindow(bool layers) {
    window = app->open_window<ScrolledProbes>(
                    {},
                    [&](Window& w, App& app) {
                      // Set inside the builder, before the window has its root view, so the choice
                      // holds from the page's first frame.
                      w.set_scroll_layers_enabled(layers);
                      view = app.new_entity<ScrolledProbes>([&](Context<ScrolledProbes>&) { return ScrolledProbes{}; });
                      return *view;
                    })
                 .value();
  }
  void wheel(float dy) {
    EXPECT_TRUE(app->update_window(window.id, [&](AnyView, Window& w, App& app) {
      // The pointer at 50, 50 lies over the list. A negative `dy` scrolls down, that is, toward
      // negative offsets.
      w.dispatch_input(ScrollWheelEvent{{Pixels(50), Pixels(50)}, ScrollPixels{0, dy}, {}, TouchPhase::Moved}, app);
    }));
  }
  struct Drawn {
    std::vector<Hitbox> hitboxes;
    size_t listeners = 0;
    size_t tooltips = 0;
    uint64_t repaints = 0;  // of the scroller's layer, so far
    bool replayed = false;  // in this frame
  };
  Drawn draw() {
    Drawn drawn;
    EXPECT_TRUE(app->update_window(window.id, [&](AnyView, Window& w, App& app) {
      draw_scroll_frame(w, app);
      const Frame& frame = w.rendered_frame();
      drawn.hitboxes = frame.hitboxes;
      drawn.listeners = frame.mouse_listeners.size();
      drawn.tooltips = frame.tooltip_requests.size();
      WindowLayers& layers = *w.retained().layers;
      // The page has one scroller, so at most one layer sets these values. With layers off they
      // keep their defaults.
      layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
        drawn.repaints = layer.paint_count;
        // The draw has already advanced the frame counter, so the frame just drawn is the one
        // before it. A recording resets the translation to 0, hence a nonzero one means a replay;
        // a replay at the recording's own offset would read as false.
        drawn.replayed = layer.last_painted_frame == layers.frame - 1 && layer.translation_since_paint.y != 0;
      });
    }));
    return drawn;
  }
};

void expect_same_hitboxes(const std::vector<Hitbox>& kept, const std::vector<Hitbox>& drawn, float offset) {
  // Stops the helper on unequal counts, before the loop could index past the shorter list. Ids are
  // not compared, because the hitboxes come from two separate windows.
  ASSERT_EQ(kept.size(), drawn.size()) << offset;
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].bounds, drawn[i].bounds) << offset << ", hitbox " << i;
    EXPECT_EQ(kept[i].content_mask, drawn[i].content_mask) << offset << ", hitbox " << i;
  }
}

// The window without layers is the reference. Both get the same wheel events and are drawn once
// per step, so a difference in hitboxes or listener counts comes from the layer.
TEST(ScrollLayerTest, AScrolledLayerLeavesTheHitboxesAndListenersThatPaintingItsRowsLeaves) {
  ProbedWindow layered(true);
  ProbedWindow painted(false);
  uint64_t replays = 0;
  for (int step = 1; step <= 8; ++step) {
    // The total scroll after this step, -10 to -80; it only labels the failure messages.
    float offset = -10.0f * static_cast<float>(step);
    layered.wheel(-10);
    painted.wheel(-10);
    ProbedWindow::Drawn kept = layered.draw();
    ProbedWindow::Drawn drawn = painted.draw();
    expect_same_hitboxes(kept.hitboxes, drawn.hitboxes, offset);
    EXPECT_EQ(kept.listeners, drawn.listeners) << offset;
    // Tooltips are compared with zero only for frames that moved a recording, since a frame that
    // paints its rows registers their requests anew.
    if (!kept.replayed) continue;
    ++replays;
    EXPECT_EQ(kept.tooltips, 0u) << offset << ": a moved layer carries no tooltip request";
  }
  // Not all eight steps can replay, as the layer has to be recorded first; at least half of them
  // must.
  EXPECT_GE(replays, 4u) << "the layer replays once it was recorded";

  // At rest the layer replays in place.
  ProbedWindow::Drawn resting = layered.draw();
  // A second draw without input must leave the paint count as it was, which shows that the layer
  // was not recorded again.
  EXPECT_EQ(resting.repaints, layered.draw().repaints);
  ProbedWindow::Drawn still = painted.draw();
  // Keeps the two windows at the same number of draws.
  painted.draw();
  expect_same_hitboxes(resting.hitboxes, still.hitboxes, -80);

  // A change of the view the rows lie in makes the layer record again.
  uint64_t repaints = resting.repaints;
  for (ProbedWindow* w : {&layered, &painted}) {
    w->app->update_entity(*w->view, [](ScrolledProbes& page, Context<ScrolledProbes>& cx) {
      page.lightness = 0.9f;
      // Without the notification the view would not count as changed and the layer could go on
      // replaying.
      cx.notify();
    });
  }
  ProbedWindow::Drawn changed = layered.draw();
  // Exactly one more paint. The scroll position is still -80 in both windows; the 0 passed below
  // is just a label.
  EXPECT_EQ(changed.repaints, repaints + 1);
  expect_same_hitboxes(changed.hitboxes, painted.draw().hitboxes, 0);
}

}  // namespace
}  // namespace brix
