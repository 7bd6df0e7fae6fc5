/*
 * Drives the prepaint and paint passes of the deferred list against a test window. Probes write
 * each phase to a shared log, so drawing order is compared as a list of strings, and a paint hook
 * lets a test read entities, look at the content mask or defer more draws. Some tests build a tree
 * and run it through all four passes; others fill in records by hand to check masks, collected
 * reads and replay on their own.
 */
#include "framework/elements/deferred.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

// Notes its prepaint and paint in the log, and looks around while it paints.
struct Probe {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  // Not owned: it points at the fixture's log, which must outlive the elements built on it.
  std::vector<std::string>* log;
  std::string name;
  // Runs after the paint is logged; when empty, painting does nothing but log.
  std::function<void(ElementWindow&, App&)> on_paint = nullptr;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    return {window.request_layout(Style{}, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow&,
                          App&) {
    log->push_back("prepaint " + name);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
             ElementWindow& window, App& app) {
    log->push_back("paint " + name);
    if (on_paint) on_paint(window, app);
  }
};

class DeferredTest : public testing::ElementTestFixture {
 protected:
  std::vector<std::string> log;
  AnyElement probe(std::string name) { return AnyElement(Probe{&log, std::move(name)}); }
  // Deferred elements nested `depth` deep around a probe.
  AnyElement nested(int depth) {
    AnyElement inner = probe("innermost");
    // Each turn wraps what the last one built: a depth of 0 gives the bare probe, 2 gives a
    // deferred element holding a deferred probe.
    for (int i = 0; i < depth; ++i) inner = AnyElement(deferred(inner));
    return inner;
  }
  // The order of the four passes matters: the root's prepaint fills the window's list, the list
  // has to be prepainted before it can paint, and the tree paints first so that the deferred draws
  // end up over it.
  void draw_with_deferred(AnyElement root) {
    root.prepaint_as_root({}, {AvailableSpace::definite(200), AvailableSpace::definite(200)}, window, app);
    prepaint_deferred_draws(window.deferred_draws, window, app);
    root.paint(window, app);
    paint_deferred_draws(window.deferred_draws, window, app);
  }
};

TEST_F(DeferredTest, DeferredChildrenDrawAfterTheTreeByAscendingPriorityInRecordingOrder) {
  draw_with_deferred(AnyElement(div()
                                    .child(AnyElement(deferred(probe("first 5"), 5)))
                                    .child(AnyElement(deferred(probe("1"), 1)))
                                    .child(AnyElement(deferred(probe("second 5"), 5)))
                                    .child(probe("tree"))));
  // "tree" is the last child but comes first, because its siblings merely record themselves during
  // the tree's prepaint. "1" overtakes "first 5" by its lower priority, and the two fives keep the
  // order they were recorded in. The paint repeats the same order.
  EXPECT_EQ(log, (std::vector<std::string>{"prepaint tree", "prepaint 1", "prepaint first 5", "prepaint second 5",
                                           "paint tree", "paint 1", "paint first 5", "paint second 5"}));
}

TEST_F(DeferredTest, TenLevelsOfDeferringDraw) {
  // Each level prepaints one record, which defers the next, so the probe is reached at level 9,
  // the last one allowed.
  draw_with_deferred(nested(10));
  EXPECT_EQ(log, (std::vector<std::string>{"prepaint innermost", "paint innermost"}));
}

TEST_F(DeferredTest, AnEleventhLevelStops) {
  // The death test runs the draw in a process of its own, so the stop doesn't end the other tests.
  // The brackets are escaped because the message is matched as a regular expression.
  EXPECT_DEATH(draw_with_deferred(nested(11)), "Exceeded maximum \\(10\\) deferred depth");
}

TEST_F(DeferredTest, ADeferredChildIsNotClippedByItsAncestors) {
  Div clipping = div();
  clipping.style().size = {Length::pixels(10), Length::pixels(10)};
  clipping.style().overflow = {Overflow::Hidden, Overflow::Hidden};
  SceneBounds seen;
  // A probe of its own, because the mask is looked at during prepaint, while Probe's hook runs in
  // paint.
  struct MaskProbe {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    SceneBounds* seen;
    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                       App&) {
      return {window.request_layout(Style{}, {}), {}};
    }
    std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&,
                            ElementWindow& window, App&) {
      *seen = window.quad_paint_context().content_mask;
      return {};
    }
    void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
               App&) {}
  };
  draw_with_deferred(AnyElement(std::move(clipping).child(AnyElement(deferred(AnyElement(MaskProbe{&seen}))))));
  EXPECT_EQ(seen.size.width, 1000);  // the whole test window, not the 10 × 10 clip
}

struct Counter {
  int value = 0;
};

// Reads the counter and notes the content mask while it paints.
AnyElement reading_probe(std::vector<std::string>& log, Entity<Counter> counter, SceneBounds& seen) {
  // The counter handle is captured by value but `seen` by reference, so the caller's variable must
  // live until the element has painted.
  return AnyElement(Probe{&log, "reader", [counter, &seen](ElementWindow& window, App& app) {
                            (void)app.read_entity(counter).value;
                            seen = window.quad_paint_context().content_mask;
                          }});
}

TEST_F(DeferredTest, ADeferredPaintAnswersWhatItReadAndTheEnclosingReadsTakeItIn) {
  Entity<Counter> counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  SceneBounds seen;
  // Borrows afresh at each use and lets go at the end of the statement. A borrow kept across
  // paint_deferred_draw would overlap the ones it takes itself.
  auto accessed = [&] { return app.entities().accessed_entities().borrow_mut(); };
  // Covers both places the reads can be passed on to: the base set when the stack is empty, and
  // the top of the stack otherwise.
  for (bool enclosed : {false, true}) {
    SCOPED_TRACE(enclosed ? "inside an enclosing read frame" : "at the base");
    accessed()->base.clear();
    if (enclosed) accessed()->stack.emplace_back();
    DeferredDraw draw{
        reading_probe(log, counter, seen), {}, 0, std::nullopt, 0, window.view, {}, {}, Pixels(16), {}, {}, {}, {}};
    // The record is built by hand, so its element has to be laid out and prepainted here before it
    // can paint.
    draw.element->prepaint_as_root({}, {AvailableSpace::definite(20), AvailableSpace::definite(20)}, window, app);
    EntityIdSet read = paint_deferred_draw(draw, window, app);
    EXPECT_TRUE(read.contains(counter.entity_id()));
    if (enclosed) {
      EXPECT_TRUE(accessed()->stack.back().contains(counter.entity_id()));
      // The reads go one step up only: the base gets nothing while another frame encloses the
      // draw.
      EXPECT_FALSE(accessed()->base.contains(counter.entity_id()));
      // Removes the frame this test pushed, so that the check below would find only one left
      // behind by the draw.
      accessed()->stack.pop_back();
    } else {
      EXPECT_TRUE(accessed()->base.contains(counter.entity_id()));
    }
    EXPECT_TRUE(accessed()->stack.empty()) << "the draw's own frame is gone";
  }
}

TEST_F(DeferredTest, ARecordedMaskIsCutToTheCurrentOneAndGoesAfterThePaint) {
  Entity<Counter> counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  struct Case {
    const char* name;
    std::optional<Bounds<Pixels>> recorded;
    SceneBounds painted_under;
  };
  // Taken before any mask is pushed, to compare with what is left after each paint.
  const SceneBounds whole = window.content_mask;
  // A mask of 10 × 20 at (5, 6) lies within the window and comes through whole. One at (5000,
  // 5000) shares nothing with it: the cut keeps that origin but has a size of 0 × 0.
  const Case cases[] = {
      {"no recorded mask: the current one", std::nullopt, whole},
      {"inside", Bounds<Pixels>{{Pixels(5), Pixels(6)}, {Pixels(10), Pixels(20)}}, SceneBounds{{5, 6}, {10, 20}}},
      {"outside: nothing", Bounds<Pixels>{{Pixels(5000), Pixels(5000)}, {Pixels(10), Pixels(10)}},
       SceneBounds{{5000, 5000}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SceneBounds seen;
    DeferredDraw draw{
        reading_probe(log, counter, seen), {}, 0, c.recorded, 0, window.view, {}, {}, Pixels(16), {}, {}, {}, {}};
    draw.element->prepaint_as_root({}, {AvailableSpace::definite(20), AvailableSpace::definite(20)}, window, app);
    // The same depth afterwards shows that the paint popped what it pushed, including in the case
    // that pushes nothing.
    size_t masks = window.content_masks.size();
    (void)paint_deferred_draw(draw, window, app);
    EXPECT_EQ(seen, c.painted_under) << c.name;
    EXPECT_EQ(window.content_masks.size(), masks) << c.name;
    EXPECT_EQ(window.content_mask, whole) << c.name;
  }
}

TEST_F(DeferredTest, ARecordCarriedWithoutItsElementReplaysWhatItDrewLastTimeInItsTurn) {
  window.push_dispatch_node();  // the deferring element's, node 0
  Entity<Counter> counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  // The slot's next tenant: the entity the draw read there went.
  EntityId gone_id = counter.entity_id();
  // Same slot but another version, so this id names no living entity and stands for one that was
  // released.
  ++gone_id.version;
  DeferredDraw carried{std::nullopt, {}, 1, std::nullopt, 0, window.view, {}, {}, Pixels(16), {}, {}, {}, {}};
  carried.accessed_entities.insert(counter.entity_id());
  carried.accessed_entities.insert(gone_id);
  // The ends 2 and 7 are marks, easy to tell apart when the window notes which ranges it was asked
  // to replay.
  carried.prepaint_range.end.hitboxes = 2;
  carried.paint_range.end.scene_ops = 7;
  window.deferred_draws.push_back(carried);
  // Drops reads noted during the setup, so what the base holds later comes from the replay.
  app.entities().accessed_entities().borrow_mut()->base.clear();

  prepaint_deferred_draws(window.deferred_draws, window, app);
  ASSERT_EQ(window.reused_prepaints.size(), 1u);
  EXPECT_EQ(window.reused_prepaints[0].end.hitboxes, 2u) << "its recorded range";
  const EntityIdSet& read = app.entities().accessed_entities().borrow_mut()->base;
  EXPECT_TRUE(read.contains(counter.entity_id())) << "what it read counts again";
  EXPECT_FALSE(read.contains(gone_id)) << "but not an entity that went";

  paint_deferred_draws(window.deferred_draws, window, app);
  ASSERT_EQ(window.reused_paints.size(), 1u);
  EXPECT_EQ(window.reused_paints[0].end.scene_ops, 7u);
  ASSERT_EQ(window.deferred_draws.size(), 1u) << "the list keeps its record";
  // Replay doesn't bring an element back: the record stays one that can only be replayed.
  EXPECT_FALSE(window.deferred_draws[0].element);
}

TEST_F(DeferredTest, DrawsDeferredWhilePaintingAreDropped) {
  window.push_dispatch_node();
  AnyElement painter(Probe{&log, "painter", [](ElementWindow& w, App&) {
                             // Opens a dispatch node around the call, as an element that defers a
                             // child would have one of its own.
                             w.push_dispatch_node();
                             w.defer_draw(AnyElement(div()), {}, 0, {});
                             w.pop_dispatch_node();
                           }});
  painter.prepaint_as_root({}, {AvailableSpace::definite(20), AvailableSpace::definite(20)}, window, app);
  window.deferred_draws.push_back({painter, {}, 0, std::nullopt, 0, window.view, {}, {}, Pixels(16), {}, {}, {}, {}});
  paint_deferred_draws(window.deferred_draws, window, app);
  EXPECT_EQ(log, (std::vector<std::string>{"prepaint painter", "paint painter"}));
  // The one record left is the painter's own; the div it deferred went when the list was put back.
  EXPECT_EQ(window.deferred_draws.size(), 1u);
}

}  // namespace
}  // namespace brix
