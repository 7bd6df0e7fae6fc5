/*
 * Draws whole windows and checks what the root pass leaves behind: phases in order, the dispatch
 * tree, hitboxes, recorded reads and surface ranges. Small elements write to a log or read
 * entities as they are laid out, prepainted and painted, and the tests compare the result with the
 * rendered frame. Opening a window already draws its first frame, so many tests look at that one
 * without drawing. The App stays borrowed for the whole test, so input is given straight to the
 * window and redraws are made by hand. Each hand-made draw must then clear the element arena.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "framework/composition/window_composition.h"
#include "framework/elements/deferred.h"
#include "framework/elements/div/div.h"
#include "framework/scene/snapped_quad.h"
#include "framework/style/style.h"
#include "framework/testing/test_app.h"
#include "framework/window/rerender_views.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

// A box that fills the room it is given, logs its phases and paints one quad.
struct Probe {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::string name;
  std::vector<std::string>* log;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    log->push_back(name + " layout");
    Style style;
    // Takes the full room on both axes, so the size logged in prepaint is the size its parent
    // offered.
    style.size = {Length::fraction(1), Length::fraction(1)};
    return {window.request_layout(style, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, ElementWindow&,
                          App&) {
    log->push_back(name + " prepaint " + std::to_string(static_cast<int>(bounds.size.width.value)) + "x" +
                   std::to_string(static_cast<int>(bounds.size.height.value)));
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
             ElementWindow& window, App&) {
    log->push_back(name + " paint");
    PaintQuad quad;
    quad.bounds = {{bounds.origin.x.value, bounds.origin.y.value}, {bounds.size.width.value, bounds.size.height.value}};
    quad.background.solid = {0, 0, 0.5f, 1};
    paint_snapped_quad(window.scene(), window.quad_paint_context(), quad);
  }
};

struct Leaf {
  std::vector<std::string>* log;
  int renders = 0;
  Probe render(Window& window, Context<Leaf>&) {
    ++renders;
    // A view must be rendered from within a draw, when the invalidator has a phase set.
    EXPECT_FALSE(window.invalidator()->draw_phase() == DrawPhase::None);
    return Probe{"leaf", log};
  }
};

// A root view that shows one child view.
struct Shell {
  std::optional<Entity<Leaf>> leaf;
  AnyElement render(Window& window, Context<Shell>&) {
    if (!leaf) return AnyElement(EmptyElement{});
    return view_element(AnyView::of(*leaf), window);
  }
};

// The order of the members is needed, since each initializer uses earlier ones: the leaf takes the
// log's address, open_window hands the leaf to the shell, and the native window exists only after
// that. The borrow lasts as long as the fixture, so tests go through f.app and do not borrow
// again.
struct RootPassFixture {
  TestApp test;
  AppMut app = test.borrow();
  std::vector<std::string> log;
  Entity<Leaf> leaf = app->new_entity<Leaf>([this](Context<Leaf>&) { return Leaf{&log}; });
  AnyWindowHandle handle = open_window();
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();

  AnyWindowHandle open_window() {
    base::Result<AnyWindowHandle> opened = app->open_window<Shell>(
        {}, [&](Window&, App& app) { return app.new_entity<Shell>([&](Context<Shell>&) { return Shell{leaf}; }); });
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(opened);
    return *opened;
  }
  template <class F>
  void in_window(F&& f) {
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView root, Window& window, App& app) { f(root, window, app); }));
  }
};

TEST(WindowRootPassTest, TheRootViewIsLaidOutInTheViewportPrepaintedAndPainted) {
  RootPassFixture f;
  // Exactly three entries also means that opening draws once and not twice.
  EXPECT_EQ(f.log, (std::vector<std::string>{"leaf layout", "leaf prepaint 800x600", "leaf paint"}))
      << "the first frame is drawn as the window opens";
  f.in_window([&](AnyView, Window& window, App&) {
    EXPECT_EQ(window.rendered_frame().scene.quads.size(), 1u);
    // Opening draws the frame but does not present it, so it is still waiting to go out.
    EXPECT_TRUE(window.needs_present());
  });
}

TEST(WindowRootPassTest, ViewsStandInTheDispatchTreeUnderTheirParents) {
  RootPassFixture f;
  f.in_window([&](AnyView root, Window& window, App&) {
    const DispatchTree& tree = window.rendered_dispatch_tree();
    ASSERT_TRUE(tree.view_node_id(root.entity_id()));
    ASSERT_TRUE(tree.view_node_id(f.leaf.entity_id()));
    EntityIdSet marked;
    // Marks go from the leaf up through its parents, which works only if the leaf's node stands
    // below the root view's in the tree.
    mark_view_and_ancestors(tree, f.leaf.entity_id(), marked);
    EXPECT_TRUE(marked.contains(root.entity_id())) << "the leaf's parent view renders with it";
  });
}

TEST(WindowRootPassTest, AChangeOfANestedViewRedrawsTheWindow) {
  RootPassFixture f;
  // The window must be clean to begin with, or the dirty state below would prove nothing about the
  // notice.
  f.in_window([&](AnyView, Window& window, App&) { EXPECT_FALSE(window.invalidator()->is_dirty()); });
  size_t frames = f.native->frame_requests;
  // The notice names the leaf alone; the window has to find out by itself that it shows this view.
  f.app->update_entity(f.leaf, [](Leaf&, Context<Leaf>& cx) { cx.app().notify(cx.entity_id()); });
  f.in_window([&](AnyView, Window& window, App& app) {
    EXPECT_TRUE(window.invalidator()->is_dirty());
    EXPECT_GT(f.native->frame_requests, frames);
    f.log.clear();
    window.draw(app).clear(app.element_arena());
    // Layout, prepaint and paint of the leaf, once each.
    EXPECT_EQ(f.log.size(), 3u) << "drawn again";
  });
}

// A root view of one focusable 100x100 button that counts its clicks.
struct Button {
  // Points to the counter in ButtonWindow, which has to outlive the view.
  int* clicks;
  Div render(Window&, Context<Button>&) {
    // The listener copies the pointer instead of holding on to the view, so it stays usable
    // whatever happens to the view object.
    Div button = div().id("button").focusable().on_click(
        [clicks = clicks](const ClickEvent&, ElementWindow&, App&) { ++*clicks; });
    // The button covers (0, 0) to (100, 100), so (10, 10) is on it and (150, 150) is outside. The
    // pointer tests rely on these numbers.
    button.style().size = {Length::pixels(100), Length::pixels(100)};
    return button;
  }
};

// A window whose root view is the button.
struct ButtonWindow {
  TestApp test;
  AppMut app = test.borrow();
  int clicks = 0;
  // Declared last, since opening uses the App and hands the counter's address to the view.
  std::optional<AnyWindowHandle> opened = open();

  std::optional<AnyWindowHandle> open() {
    base::Result<AnyWindowHandle> handle = app->open_window<Button>({}, [&](Window&, App& app) {
      return app.new_entity<Button>([&](Context<Button>&) { return Button{&clicks}; });
    });
    // A failed opening becomes an empty optional, which the tests then ASSERT on before using the
    // handle.
    return handle ? std::optional(*handle) : std::nullopt;
  }
};

TEST(WindowRootPassTest, PointerEventsReachTheListenersTheFrameRegisteredUnderThePointer) {
  ButtonWindow f;
  AppMut& app = f.app;
  int& clicks = f.clicks;
  std::optional<AnyWindowHandle>& opened = f.opened;
  ASSERT_TRUE(opened);
  struct Case {
    const char* name;
    Point<Pixels> at;
    int clicks;
    bool focused;
  };
  for (const Case& c : std::vector<Case>{
           {"outside the button", {Pixels(150), Pixels(150)}, 0, false},
           {"on the button", {Pixels(10), Pixels(10)}, 1, true},
       }) {
    // The cases share one window, so the counter is reset here and the focus is taken away below
    // before each case.
    clicks = 0;
    ASSERT_TRUE(app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
      window.blur(app);
      window.dispatch_input(MouseDownEvent{MouseButton::Left, c.at, {}, 1}, app);
      // The hitbox is read from the current frame in each case, because the case before has drawn
      // a new one.
      EXPECT_EQ(window.is_hitbox_hovered(window.rendered_frame().hitboxes.at(0).id.value), c.focused) << c.name;
      window.dispatch_input(MouseUpEvent{MouseButton::Left, c.at, {}, 1}, app);
      // The click is counted after the release. In the second case press and release are both at
      // (10, 10), which gives one click.
      EXPECT_EQ(clicks, c.clicks) << c.name;
      EXPECT_EQ(!window.focus_id().is_none(), c.focused) << c.name << ": a press focuses the button";
      window.draw(app).clear(app.element_arena());
      // The frame's own focus is fixed when it is drawn, so it is checked after another draw,
      // while focus_id already changed with the press.
      EXPECT_EQ(window.rendered_frame().focus.has_value(), c.focused) << c.name << ": the frame painted the focus";
    }));
  }
}

TEST(WindowRootPassTest, APointerCaptureKeepsItsHitboxHoveredUntilTheRelease) {
  ButtonWindow f;
  AppMut& app = f.app;
  std::optional<AnyWindowHandle>& opened = f.opened;
  ASSERT_TRUE(opened);
  ASSERT_TRUE(app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    // The id stays good for the whole test, as no frame is drawn in between.
    uint64_t button = window.rendered_frame().hitboxes.at(0).id.value;
    Point<Pixels> on{Pixels(10), Pixels(10)};
    Point<Pixels> off{Pixels(150), Pixels(150)};
    window.dispatch_input(MouseDownEvent{MouseButton::Left, on, {}, 1}, app);
    window.capture_pointer(button);
    // The pointer goes to (150, 150), well off the button, with the mouse button still held.
    window.dispatch_input(MouseMoveEvent{off, MouseButton::Left, {}}, app);
    EXPECT_TRUE(window.is_hitbox_hovered(button)) << "captured, it keeps the pointer";
    EXPECT_TRUE(window.hit_test_contains(button));
    // Shows that the two answers above come from the capture and not from the hit test.
    EXPECT_EQ(window.mouse_hit_test().ids.size(), 0u) << "the hit test itself finds nothing there";
    // Released away from the button: the capture has to end here too, or the button would stay
    // hovered.
    window.dispatch_input(MouseUpEvent{MouseButton::Left, off, {}, 1}, app);
    EXPECT_FALSE(window.pointer_capture());
    EXPECT_FALSE(window.is_hitbox_hovered(button)) << "released with the button";
  }));
}

TEST(WindowRootPassTest, AnAccessibilityActionActsAtTheCentreOfTheHitboxItsNodeStandsFor) {
  ButtonWindow f;
  ASSERT_TRUE(f.opened);
  ASSERT_TRUE(f.app->update_window(f.opened->id, [&](AnyView, Window& window, App&) {
    // The same rectangle as the button's hitbox, whose centre is at 0 + 100 / 2 on both axes.
    Bounds<Pixels> button{{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(100)}};
    EXPECT_EQ(window.accessibility_action_point(button), (Point{Pixels(50), Pixels(50)}));
    EXPECT_EQ(window.accessibility_action_point(std::nullopt), std::nullopt) << "a node the state does not hold";
  }));
}

TEST(WindowRootPassTest, ADragRedrawsTheWindowAsThePointerMovesAndEndsWithTheRelease) {
  RootPassFixture f;
  f.in_window([&](AnyView, Window& window, App& app) {
    // The value dragged does not matter here; it is enough that a drag is active.
    app.active_drag() = AnyBox::make<int>(1);
    // Drawn before the move, so that the full redraw seen afterwards is the move's doing. The
    // second draw does the same for the release.
    window.draw(app).clear(app.element_arena());
    window.dispatch_input(MouseMoveEvent{{Pixels(5), Pixels(5)}, MouseButton::Left, {}}, app);
    EXPECT_TRUE(window.full_redraw()) << "the dragged view follows the pointer";
    window.draw(app).clear(app.element_arena());
    window.dispatch_input(MouseUpEvent{MouseButton::Left, {Pixels(5), Pixels(5)}, {}, 1}, app);
    // The drag ends even though nothing here takes the drop, and the window is redrawn once more
    // to remove the dragged view.
    EXPECT_FALSE(app.active_drag().has_value());
    EXPECT_TRUE(window.full_redraw());
  });
}

TEST(WindowRootPassTest, KeysHideHoverAndShowFocusVisibleUntilThePointerMovesAgain) {
  RootPassFixture f;
  f.in_window([&](AnyView, Window& window, App& app) {
    // Read through the interface that elements get, as this is where they ask about hover and
    // focus.
    ElementWindow& elements = window;
    EXPECT_FALSE(elements.hover_suppressed());
    window.dispatch_input(KeyDownEvent{Keystroke{"a", {}}, false}, app);
    EXPECT_TRUE(elements.hover_suppressed());
    EXPECT_TRUE(elements.last_input_was_keyboard());
    // A move without a pressed button is enough to bring hover back.
    window.dispatch_input(MouseMoveEvent{{Pixels(5), Pixels(5)}, std::nullopt, {}}, app);
    EXPECT_FALSE(elements.hover_suppressed());
    EXPECT_EQ(elements.mouse_position(), (Point<Pixels>{Pixels(5), Pixels(5)}));
  });
}

// Notes, in each phase, what it inherits from the window: the view, the element id path's
// length, the rem size and the text colour's hue.
struct InheritanceSpy {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::vector<std::string>* log;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    return {window.request_layout(Style{}, {}), {}};
  }
  void note(const char* phase, ElementWindow& elements) {
    // The values noted below are read from the window itself. A reference cast throws if the
    // element window is something else, so a wrong setup fails loudly.
    Window& window = dynamic_cast<Window&>(elements);
    log->push_back(fmt::format("{} view {} path {} rem {} hue {}", phase, window.current_view().as_u64(),
                               window.intern_global_element_id().size(), window.rem_size().value,
                               window.text_style()->color.h));
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow& window,
                          App&) {
    note("prepaint", window);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
             ElementWindow& window, App&) {
    note("paint", window);
  }
};

// A root view whose coloured box holds the spy, in place or deferred.
struct StyledShell {
  std::vector<std::string>* log;
  bool defer;
  Div render(Window&, Context<StyledShell>&) {
    // The box supplies what the spy must inherit: its id lengthens the element path, and its
    // colour has a hue of 0.5.
    Div box = div().id("box");
    box.style().text.color = Hsla{0.5f, 1, 0.5f, 1};
    AnyElement spy(InheritanceSpy{log});
    return std::move(box).child(defer ? AnyElement(deferred(std::move(spy))) : std::move(spy));
  }
};

// Runs the same tree twice, in place and deferred, and compares the notes. Each run has a new App
// that creates the same entities in the same order, so the view numbers in the two logs can be
// equal.
TEST(WindowRootPassTest, ADeferredChildIsDrawnUnderWhatItInheritedWhereItStood) {
  std::vector<std::vector<std::string>> logs;
  for (bool defer : {false, true}) {
    TestApp test;
    AppMut app = test.borrow();
    std::vector<std::string> log;
    base::Result<AnyWindowHandle> opened = app->open_window<StyledShell>({}, [&](Window&, App& app) {
      return app.new_entity<StyledShell>([&](Context<StyledShell>&) { return StyledShell{&log, defer}; });
    });
    ASSERT_TRUE(opened);
    // One note from prepaint and one from paint, so the spy was drawn once in either run.
    ASSERT_EQ(log.size(), 2u);
    // Comparing the logs alone would also pass if the colour were lost in both runs.
    EXPECT_NE(log[0].find("hue 0.5"), std::string::npos) << log[0];
    logs.push_back(std::move(log));
  }
  EXPECT_EQ(logs[0], logs[1]) << "drawn later, the child sees what it would have seen in place";
}

// Reads one entity while it prepaints and another while it paints, where it asks whether a
// hitbox is hovered.
struct PhaseReader {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  // A different entity for each phase, so that losing the reads of one phase cannot be hidden by
  // the other.
  EntityId prepaint_read;
  EntityId paint_read;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    return {window.request_layout(Style{}, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow&,
                          App& app) {
    app.entities().read(prepaint_read);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
             ElementWindow& window, App& app) {
    app.entities().read(paint_read);
    // The answer is thrown away; asking is what gets recorded for the view.
    window.is_hitbox_hovered(kAskedHitbox);
  }
  static constexpr uint64_t kAskedHitbox = 4242;
};

// Has no content, since the test cares only about which entity was read.
struct Mark {};

// A root view that defers the reader.
struct DeferringShell {
  EntityId prepaint_read;
  EntityId paint_read;
  Div render(Window&, Context<DeferringShell>&) {
    return div().id("box").child(AnyElement(deferred(AnyElement(PhaseReader{prepaint_read, paint_read}))));
  }
};

// A list may be absent, which counts as not holding the id.
bool holds(const EntityList& list, EntityId id) { return list && std::ranges::find(*list, id) != list->end(); }

// The reader is drawn after the view that deferred it, so its reads could easily be lost or land
// on no view. They must end up with the root view, or a change of these entities would not redraw
// it.
TEST(WindowRootPassTest, WhatADeferredDrawReadsCountsForTheViewItWasDeferredIn) {
  TestApp test;
  AppMut app = test.borrow();
  EntityId prepaint_read = app->new_entity<Mark>([](Context<Mark>&) { return Mark{}; }).entity_id();
  EntityId paint_read = app->new_entity<Mark>([](Context<Mark>&) { return Mark{}; }).entity_id();
  base::Result<AnyWindowHandle> opened = app->open_window<DeferringShell>({}, [&](Window&, App& app) {
    return app.new_entity<DeferringShell>([&](Context<DeferringShell>&) {
      return DeferringShell{prepaint_read, paint_read};
    });
  });
  ASSERT_TRUE(opened);
  ASSERT_TRUE(app->update_window(opened->id, [&](AnyView, Window& window, App&) {
    const RetainedTree& tree = window.rendered_frame().retained_tree;
    // The deferred draw adds no node of its own. Node 0 is therefore the one place where its reads
    // can be.
    ASSERT_EQ(tree.size(), 1u) << "the root view's node";
    const RetainedNode& node = tree.node(0);
    for (EntityId read : {prepaint_read, paint_read}) {
      // With a single view, its own reads and those of its subtree must both contain the two
      // entities.
      EXPECT_TRUE(holds(node.subtree_reads.entities, read)) << read.as_u64();
      EXPECT_TRUE(holds(node.own_reads.entities, read)) << read.as_u64();
    }
    ASSERT_TRUE(node.subtree_hover_reads);
    // The question is kept together with the answer given, here false, so a later change of the
    // answer can be noticed.
    EXPECT_EQ(*node.subtree_hover_reads, (std::vector<HoverRead>{{PhaseReader::kAskedHitbox, false}}))
        << "the hover answer the deferred paint used";
    ASSERT_TRUE(node.own_hover_reads);
    EXPECT_EQ(*node.own_hover_reads, *node.subtree_hover_reads);
    // The view's node is opened again for the deferred draw, and none may be left open afterwards.
    EXPECT_TRUE(window.retained().open_node_ids.empty());
  }));
}

TEST(WindowRootPassTest, TheTreeIsMarkedOntoTheBaseSurfaceAndWhatIsDrawnAfterItOntoTheOverlay) {
  RootPassFixture f;
  f.in_window([&](AnyView, Window& window, App& app) {
    for (const char* frame : {"drawn", "drawn again, its views reused"}) {
      // The first round looks at the frame drawn at opening; the second draws again with nothing
      // changed, so that reused views are covered as well.
      if (std::string_view(frame) != "drawn") window.draw(app).clear(app.element_arena());
      const Frame& rendered = window.rendered_frame();
      WindowComposition& composition = window.composition();
      // Each entry says from which operation on a surface takes over. With n operations the base
      // has 0 to n - 1 and the overlay starts at n, so it is empty here because nothing is drawn
      // after the tree.
      EXPECT_EQ(
          rendered.surface_starts,
          (std::vector<SurfaceRangeStart>{{composition.base(), 0}, {composition.overlay(), rendered.scene.ops.size()}}))
          << frame;
      EXPECT_FALSE(rendered.root_surface) << frame << ": the tree has no surfaces of its own";
      EXPECT_FALSE(rendered.current_surface) << frame << ": composition is off";
    }
  });
}

TEST(WindowRootPassTest, AViewWithoutARenderDrawsAnEmptyBox) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView root, Window& window, App&) {
    // The test window's root view has no render, which shows as a null pointer. The draw must
    // accept that and leave a scene without quads.
    EXPECT_EQ(root.render(), nullptr);
    EXPECT_TRUE(window.rendered_frame().scene.quads.empty());
  }));
}

}  // namespace
}  // namespace brix
