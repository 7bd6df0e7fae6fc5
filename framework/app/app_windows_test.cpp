/*
 * Follows windows through opening, updating and closing, and checks the App's bookkeeping around
 * them. The tests call the App directly and never fire a platform callback that would borrow the
 * cell again, so each can hold one borrow from its set-up to its end. Closing goes through an
 * update: the operation marks the window as removed, and the App takes it apart once the operation
 * has returned. The test platform's list of windows shows the other side, such as whether a window
 * was really closed.
 */
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;
using testing::TestView;

// The outer update has the window out of its slot, so the inner one gets an error rather than a
// second reference to the same window. The outer result, 2, is not affected.
TEST(AppWindowsTest, NestedUpdateOfTheSameWindowFindsNoWindow) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  base::Result<int> outer = app->update_window(handle.id, [&](AnyView, Window&, App& app) {
    base::Result<int> inner = app.update_window(handle.id, [](AnyView, Window&, App&) { return 1; });
    EXPECT_FALSE(inner);
    EXPECT_EQ(inner.error().to_string(), "window not found");
    return 2;
  });
  ASSERT_TRUE(outer);
  EXPECT_EQ(*outer, 2);
}

// Two windows are opened so that closing the second leaves one, which is why no quit is requested.
// After the update, nothing may still name the closed window: its slot, its handle, the entity it
// read or the entity created in it.
TEST(AppWindowsTest, WindowClosedInItsOwnUpdateLeavesWithItsDependencies) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle kept = testing::open_test_window(*app);
  AnyWindowHandle closing = testing::open_test_window(*app);
  std::vector<WindowId> closed;
  Subscription observing = app->on_window_closed([&](App&, WindowId id) { closed.push_back(id); });
  Entity<TestView> read = app->new_entity<TestView>([](Context<TestView>&) { return TestView{}; });
  std::optional<Entity<TestView>> created;

  base::Result<int> result = app->update_window(closing.id, [&](AnyView, Window& window, App& app) {
    EntityIdSet entities;
    entities.insert(read.entity_id());
    // Stands in for a draw that read this entity, giving the close a dependency to undo.
    app.register_entity_dependents(window.id(), window.invalidator(), entities);
    // The window is on the stack at this point, so the new entity is recorded as created in it.
    created = app.new_entity<TestView>([](Context<TestView>&) { return TestView{}; });
    // Just marks the window; it stays usable until the operation returns, and the 5 still reaches
    // the caller.
    window.remove();
    return 5;
  });
  ASSERT_TRUE(result) << "the operation ran, so it stands";
  EXPECT_EQ(*result, 5);
  EXPECT_EQ(closed, std::vector<WindowId>{closing.id});
  EXPECT_TRUE(test.platform->windows()[1]->closed);
  EXPECT_FALSE(app->update_window(closing.id, [](AnyView, Window&, App&) {}));
  EXPECT_EQ(app->window_handle(closing.id), std::nullopt);
  EXPECT_TRUE(app->entity_dependents(read.entity_id()).empty());
  EXPECT_EQ(app->entity_window(created->entity_id()), std::nullopt);
  EXPECT_EQ(app->window_ids(), std::vector<WindowId>{kept.id});
  EXPECT_EQ(test.platform->quit_requests(), 0u);
}

// Each mode gets a fresh App with a single window. Closing it asks the platform to quit once in
// the first mode and not at all in the second.
TEST(AppWindowsTest, ClosingTheLastWindowQuitsUnlessTheQuitModeSaysOtherwise) {
  for (App::QuitMode mode : {App::QuitMode::QuitWithLastWindow, App::QuitMode::KeepRunningWithoutWindows}) {
    TestApp test;
    App::with_quit_mode(test.cell, mode);
    AppMut app = test.borrow();
    AnyWindowHandle handle = testing::open_test_window(*app);
    ASSERT_TRUE(app->update_window(handle.id, [](AnyView, Window& window, App&) { window.remove(); }));
    EXPECT_EQ(test.platform->quit_requests(), mode == App::QuitMode::QuitWithLastWindow ? 1u : 0u)
        << "quit mode " << static_cast<int>(mode);
  }
}

// The slot's index is used again, so the version alone tells the two windows apart. Without a new
// one, the handle of the closed window would reach the second window.
TEST(AppWindowsTest, ReopenedSlotGetsANewVersion) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle first = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(first.id, [](AnyView, Window& window, App&) { window.remove(); }));
  AnyWindowHandle second = testing::open_test_window(*app);
  EXPECT_EQ(second.id.index, first.id.index);
  EXPECT_NE(second.id.version, first.id.version);
  EXPECT_FALSE(app->update_window(first.id, [](AnyView, Window&, App&) {}));
}

// The stack is empty outside an update and has one entry inside it.
TEST(AppWindowsTest, WindowStackNamesTheWindowBeingUpdated) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> platform_window = test.platform->windows().back();
  test.platform->set_active_window(handle);
  EXPECT_TRUE(app->window_stack().empty());
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView root, Window& window, App& app) {
    ASSERT_EQ(app.window_stack().size(), 1u);
    EXPECT_EQ(app.window_stack().back().id, handle.id);
    EXPECT_EQ(app.active_window(), handle) << "found on the stack while taken out";
    EXPECT_EQ(root.entity_type(), TypeId::of<TestView>());

    // The entry's bounds are a copy made when the update began. A move during the update must
    // therefore be written into the entry as well, or code reading the stack would see the old
    // place.
    Bounds<Pixels> moved{{Pixels(5), Pixels(6)}, {Pixels(7), Pixels(8)}};
    platform_window->bounds = WindowBounds::maximized(moved);
    window.bounds_changed(app);
    EXPECT_EQ(app.window_stack().back().bounds, WindowBounds::maximized(moved));
  }));
  EXPECT_TRUE(app->window_stack().empty());
  EXPECT_EQ(app->active_window(), handle);
}

// An open that fails must pass on the platform's error, leave no window listed and free the slot
// it had reserved. The slot goes from version 1 to 3 across that release and the next open.
TEST(AppWindowsTest, FailedOpenGivesTheSlotBack) {
  TestApp test;
  AppMut app = test.borrow();
  test.platform->fail_next_open("no display");
  base::Result<AnyWindowHandle> failed = app->open_window<TestView>(
      {}, [](Window&, App& app) { return app.new_entity<TestView>([](Context<TestView>&) { return TestView{}; }); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "no display");
  EXPECT_TRUE(app->window_ids().empty());
  AnyWindowHandle opened = testing::open_test_window(*app);
  EXPECT_EQ(opened.id.version, 3u) << "the failed open used version 1 of the slot";
}

TEST(AppWindowsTest, RootViewNotificationsRedrawItsWindow) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> platform_window = test.platform->windows().back();
  Entity<TestView> root =
      *app->update_window(handle.id, [](AnyView root, Window&, App&) { return *root.downcast<TestView>(); });
  // Counted after the window was opened and first updated, so their frame requests do not help the
  // test pass. Any higher count will do.
  size_t frames = platform_window->frame_requests;
  // This is the outermost update, so the notification has been carried out by the time it returns.
  app->update_entity(root, [](TestView&, Context<TestView>& cx) { cx.notify(); });
  EXPECT_GT(platform_window->frame_requests, frames);
}

}  // namespace
}  // namespace brix
