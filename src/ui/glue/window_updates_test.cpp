/*
 * Drives the window updates against a test platform whose native window records what reaches it.
 * One test takes a window from open to closed and checks the answers on both sides; the other
 * changes the system appearance and checks who hears of it.
 */
#include "src/ui/glue/window_updates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace kivora::ui::glue {
namespace {

TEST(WindowUpdatesTest, AnOpenWindowIsActivatedARemovedOneIsNotFound) {
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  const brix::AnyWindowHandle window = brix::testing::open_test_window(*app);
  const std::shared_ptr<brix::TestWindowState> native = test.platform->windows().back();
  EXPECT_TRUE(activate_window(*app, window.id));
  EXPECT_EQ(native->activations, 1u);
  EXPECT_TRUE(close_window(*app, window.id));
  EXPECT_FALSE(app->window_handle(window.id)) << "closed when its update ended";
  EXPECT_FALSE(activate_window(*app, window.id));
  EXPECT_FALSE(close_window(*app, window.id));
  // Still the one from before the close: the failed call did not reach the native window.
  EXPECT_EQ(native->activations, 1u);
}

TEST(WindowUpdatesTest, TheAppearanceIsReadAgainAndItsObserversRunInTheirOrder) {
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  const brix::AnyWindowHandle window = brix::testing::open_test_window(*app);
  std::vector<std::string> heard;
  std::vector<brix::Subscription> observers;
  ASSERT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App&) {
    for (const char* name : {"title bar", "backdrop"}) {
      // The subscriptions go into a vector that outlives the update, and `name` is captured by
      // value because the loop variable changes.
      observers.push_back(w.observe_appearance([&heard, name](brix::Window& w, brix::App&) {
        heard.push_back(std::string(name) + (w.appearance() == brix::WindowAppearance::Dark ? " dark" : " light"));
      }));
    }
  }));
  // Setting the native value alone tells nobody; the observers run in the refresh that follows.
  test.platform->windows().back()->appearance = brix::WindowAppearance::Dark;
  refresh_window_appearance(*app, window.id);
  EXPECT_EQ(heard, (std::vector<std::string>{"title bar dark", "backdrop dark"}));
  ASSERT_TRUE(close_window(*app, window.id));
  refresh_window_appearance(*app, window.id);
  EXPECT_EQ(heard.size(), 2u) << "a closed window has nothing to refresh";
}

}  // namespace
}  // namespace kivora::ui::glue
