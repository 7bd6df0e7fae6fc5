#include <gtest/gtest.h>

#include <vector>

#include "framework/key_dispatch/dispatch_tree.h"
#include "framework/testing/test_app.h"
#include "framework/window/rerender_views.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

std::vector<FocusId> ids(const FocusPath& path) { return {path.begin(), path.end()}; }

// A window whose next frame paints two nested focusable elements, `outer` around `inner`.
struct DrawFixture {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();
  FocusHandle outer{app->focus_handles()};
  FocusHandle inner{app->focus_handles()};

  // Paints the two elements into the next frame, then draws it.
  static void draw(Window& window, App& app, const FocusHandle& outer, const FocusHandle& inner) {
    DispatchTree& tree = window.next_dispatch_tree();
    tree.push_node();
    tree.set_focus_id(outer.id());
    tree.push_node();
    tree.set_focus_id(inner.id());
    tree.pop_node();
    tree.pop_node();
    // The focused element, painted, tells the frame.
    if (!window.focus_id().is_none()) window.next_frame().focus = window.focus_id();
    window.draw(app).clear(app.element_arena());
  }
  template <class F>
  void in_window(F&& f) {
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  }
};

TEST(WindowDrawFocusTest, FocusListenersHearOfAMovedFocusAfterTheDraw) {
  DrawFixture f;
  std::vector<WindowFocusEvent> events;
  std::vector<std::vector<FocusId>> lost;
  Subscription listening, losing;
  f.in_window([&](Window& window, App& app) {
    listening = window.on_focus_change([&](const WindowFocusEvent& event, Window&, App&) {
      events.push_back(event);
      return true;
    });
    losing = window.on_focus_lost([&](Window& window, App&) {
      EXPECT_TRUE(events.size() == 1) << "before the focus listeners";
      lost.push_back(ids(window.previous_focus_path()));
    });
    DrawFixture::draw(window, app, f.outer, f.inner);
    EXPECT_TRUE(events.empty()) << "nothing focused before or after";

    window.focus(f.inner, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].previous_focus_path.empty());
    EXPECT_EQ(ids(events[0].current_focus_path), (std::vector{f.outer.id(), f.inner.id()}));

    DrawFixture::draw(window, app, f.outer, f.inner);
    EXPECT_EQ(events.size(), 1u) << "an unchanged path is no news";

    window.blur(app);
    DrawFixture::draw(window, app, f.outer, f.inner);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(ids(events[1].previous_focus_path), (std::vector{f.outer.id(), f.inner.id()}));
    EXPECT_TRUE(events[1].current_focus_path.empty());
    EXPECT_EQ(lost, (std::vector<std::vector<FocusId>>{{f.outer.id(), f.inner.id()}}));
    EXPECT_TRUE(window.previous_focus_path().empty()) << "only while the lost listeners run";
  });
}

TEST(WindowDrawFocusTest, MovingFromOneElementToAnotherRunsOnlyTheFocusListeners) {
  DrawFixture f;
  int changes = 0, losses = 0;
  Subscription listening, losing;
  f.in_window([&](Window& window, App& app) {
    listening = window.on_focus_change([&](const WindowFocusEvent&, Window&, App&) { return ++changes < 2; });
    losing = window.on_focus_lost([&](Window&, App&) { ++losses; });
    window.focus(f.outer, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
    window.focus(f.inner, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
    window.focus(f.outer, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
  });
  EXPECT_EQ(changes, 2) << "a listener answering false hears no more";
  EXPECT_EQ(losses, 0);
}

TEST(WindowDrawFocusTest, AListenerThatMovesTheFocusDirtiesTheWindowAgain) {
  DrawFixture f;
  Subscription listening;
  f.in_window([&](Window& window, App& app) {
    listening = window.on_focus_change([&](const WindowFocusEvent& event, Window& window, App& app) {
      if (event.current_focus_path.size() == 1) window.focus(f.inner, app);
      return true;
    });
    window.focus(f.outer, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
    EXPECT_EQ(window.focus_id(), f.inner.id());
    EXPECT_TRUE(window.invalidator()->is_dirty());
    EXPECT_TRUE(window.full_redraw());
  });
}

TEST(WindowDrawFocusTest, AnInactiveWindowReportsEmptyPaths) {
  DrawFixture f;
  std::vector<WindowFocusEvent> events;
  Subscription listening;
  f.in_window([&](Window& window, App& app) {
    listening = window.on_focus_change([&](const WindowFocusEvent& event, Window&, App&) {
      events.push_back(event);
      return true;
    });
    window.focus(f.inner, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
    window.active_status_changed(false, app);
    DrawFixture::draw(window, app, f.outer, f.inner);
  });
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(ids(events[1].previous_focus_path), (std::vector{f.outer.id(), f.inner.id()}));
  EXPECT_TRUE(events[1].current_focus_path.empty()) << "the window went inactive";
}

TEST(WindowDrawTest, ActivationReReadsTheKeyboardAndTellsTheObservers) {
  DrawFixture f;
  int observed = 0;
  Subscription observing;
  f.native->modifiers.shift = true;
  f.native->capslock = true;
  f.in_window([&](Window& window, App& app) {
    observing = window.observe_activation([&](Window& window, App&) {
      EXPECT_FALSE(window.is_active());
      ++observed;
    });
    window.active_status_changed(false, app);
    EXPECT_TRUE(window.modifiers().shift);
    EXPECT_TRUE(window.capslock());
  });
  EXPECT_EQ(observed, 1);
}

TEST(WindowDrawTest, HoverChangesRedrawTheWholeWindow) {
  DrawFixture f;
  f.in_window([&](Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    window.hover_status_changed(true);
    EXPECT_TRUE(window.is_hovered());
    EXPECT_TRUE(window.invalidator()->is_dirty());
    EXPECT_TRUE(window.full_redraw());
    window.hover_status_changed(false);
    EXPECT_FALSE(window.is_hovered());
  });
}

TEST(WindowDrawTest, APlatformThatLostThePictureGetsTheWindowRefreshed) {
  DrawFixture f;
  f.in_window([&](Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    size_t frames = f.native->frame_requests;
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(f.native->frame_requests, frames) << "a clean window asks for nothing";
    f.native->needs_full_redraw = true;
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(f.native->frame_requests, frames + 1) << "refreshed: dirtied, so a frame was asked for";
    EXPECT_FALSE(window.full_redraw()) << "the draw that drew it all clears it";
  });
}

TEST(WindowDrawTest, MaximisedAndFullScreenComeFromThePlatformWindow) {
  struct Case {
    WindowState state;
    bool maximized, fullscreen;
  };
  DrawFixture f;
  for (Case c : {Case{WindowState::Windowed, false, false}, Case{WindowState::Maximized, true, false},
                 Case{WindowState::Fullscreen, false, true}}) {
    f.native->bounds.state = c.state;
    f.in_window([&](Window& window, App&) {
      EXPECT_EQ(window.is_maximized(), c.maximized);
      EXPECT_EQ(window.is_fullscreen(), c.fullscreen);
      EXPECT_EQ(window.window_bounds().state, c.state);
    });
  }
  f.in_window([&](Window& window, App&) { window.activate_window(); });
  EXPECT_EQ(f.native->activations, 1u);
}

TEST(RerenderViewsTest, AViewRendersAgainWithItsAncestorViews) {
  EntityId root{1, 1}, panel{2, 1}, button{3, 1}, lonely{4, 1};
  DispatchTree tree;
  tree.push_node();
  tree.set_view_id(root);
  tree.push_node();  // a node of no view between them
  tree.push_node();
  tree.set_view_id(panel);
  tree.push_node();
  tree.set_view_id(button);

  EntityIdSet marked;
  mark_view_and_ancestors(tree, button, marked);
  EXPECT_EQ(marked.size(), 3u);
  EXPECT_TRUE(marked.contains(root) && marked.contains(panel) && marked.contains(button));

  EntityIdSet only_panel_marked;
  only_panel_marked.insert(panel);
  mark_view_and_ancestors(tree, button, only_panel_marked);
  EXPECT_FALSE(only_panel_marked.contains(root)) << "the walk stops at the first view already marked";

  EntityIdSet none;
  mark_view_and_ancestors(tree, lonely, none);
  EXPECT_TRUE(none.empty()) << "a view without a node marks nothing";
}

}  // namespace
}  // namespace brix
