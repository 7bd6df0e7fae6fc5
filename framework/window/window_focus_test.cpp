/*
 * Checks how a window moves, refuses and loses its focus, and when deferred closures run. The
 * fixture opens one window and counts its pending input notices; in_window clears the dirty flag
 * before each step, so the flag then tells what that step did. Effects such as deferred closures
 * and the blur after a dropped handle arrive when the update ends, so they are checked after it or
 * in a second update.
 */
#include <gtest/gtest.h>

#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

// Members are initialized in declaration order and build on each other: the borrow needs the app,
// the handle needs the borrow, and the native state is that of the window just opened.
struct FocusFixture {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();
  int pending_input_notices = 0;
  Subscription observing;

  FocusFixture() {
    // EXPECT rather than ASSERT, because ASSERT returns from the function with a void expression,
    // which a constructor does not allow.
    EXPECT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
      observing = window.observe_pending_input([this](Window&, App&) { ++pending_input_notices; });
    }));
  }
  // Runs `f(window, app)` in an update of the window, after marking the window drawn.
  template <class F>
  void in_window(F&& f) {
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      window.invalidator()->set_dirty(false);
      f(window, app);
    }));
  }
};

TEST(WindowFocusTest, FocusingMovesTheFocusOnceAndRedraws) {
  FocusFixture f;
  FocusHandle button(f.app->focus_handles());
  size_t frames = f.native->frame_requests;
  f.in_window([&](Window& window, App& app) {
    window.focus(button, app);
    EXPECT_EQ(window.focus_id(), button.id());
    EXPECT_EQ(window.focus_changes(), 1u);
    EXPECT_TRUE(window.full_redraw());
    EXPECT_TRUE(window.invalidator()->is_dirty());
  });
  EXPECT_EQ(f.pending_input_notices, 1) << "pending keystrokes are cleared";
  EXPECT_GT(f.native->frame_requests, frames);

  // The same handle again changes nothing.
  f.in_window([&](Window& window, App& app) {
    window.focus(button, app);
    EXPECT_EQ(window.focus_changes(), 1u);
    EXPECT_FALSE(window.invalidator()->is_dirty());
  });
  EXPECT_EQ(f.pending_input_notices, 1);
}

TEST(WindowFocusTest, DisabledFocusIgnoresFocusButBlurStillClearsPendingKeystrokes) {
  FocusFixture f;
  FocusHandle button(f.app->focus_handles());
  f.in_window([&](Window& window, App& app) {
    window.set_focus_enabled(false);
    window.focus(button, app);
    EXPECT_TRUE(window.focus_id().is_none());
    window.blur(app);
    EXPECT_EQ(window.focus_changes(), 0u);
    EXPECT_FALSE(window.invalidator()->is_dirty());
  });
  EXPECT_EQ(f.pending_input_notices, 1);
}

// The counterpart of the disabled case above: with focus enabled, a blur that changes nothing
// still marks the window dirty.
TEST(WindowFocusTest, BlurWithoutFocusStillRedraws) {
  FocusFixture f;
  f.in_window([&](Window& window, App& app) {
    window.blur(app);
    EXPECT_EQ(window.focus_changes(), 0u);
    EXPECT_TRUE(window.invalidator()->is_dirty());
  });
}

TEST(WindowFocusTest, TheLastHandleOfTheFocusedElementBlursTheWindowAtTheNextFlush) {
  FocusFixture f;
  std::optional<FocusHandle> button(std::in_place, f.app->focus_handles());
  FocusId id = button->id();
  ASSERT_TRUE(f.app->update_window(f.handle.id, [&](AnyView, Window& window, App& app) {
    window.focus(*button, app);
    {
      // A second handle to the same element. Its scope must close before the reset below, or that
      // would not drop the last one.
      std::optional<FocusHandle> focused = window.focused(app);
      ASSERT_TRUE(focused);
      EXPECT_EQ(focused->id(), id);
    }
    // Clears the mark left by focusing, so a dirty window in the next update can only come from
    // the later blur.
    window.invalidator()->set_dirty(false);
    button.reset();
    // The slot waits for the flush: the window still names it, but it yields no handle.
    EXPECT_EQ(window.focus_id(), id);
    EXPECT_FALSE(window.focused(app));
  }));
  ASSERT_TRUE(f.app->update_window(f.handle.id, [&](AnyView, Window& window, App&) {
    EXPECT_TRUE(window.focus_id().is_none());
    // One change for the focus and one for the blur at the flush.
    EXPECT_EQ(window.focus_changes(), 2u);
    EXPECT_TRUE(window.invalidator()->is_dirty());
  }));
}

TEST(WindowFocusTest, DeferredClosuresRunInAnUpdateOfTheWindowUnlessItClosed) {
  FocusFixture f;
  int ran = 0;
  f.in_window([&](Window& window, App& app) {
    // Adding 100 for a wrong window tells that failure apart from a closure that never ran, which
    // leaves 0.
    window.defer([&](Window& deferred, App&) { ran += deferred.id() == f.handle.id ? 1 : 100; }, app);
    EXPECT_EQ(ran, 0) << "not before the App flushes its effects";
  });
  EXPECT_EQ(ran, 1);

  f.in_window([&](Window& window, App& app) {
    window.defer([&](Window&, App&) { ++ran; }, app);
    window.remove();
  });
  EXPECT_EQ(ran, 1) << "the window closed before the closure could run";
}

}  // namespace
}  // namespace brix
