#include "framework/app/app_menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;
using Log = std::vector<std::string>;

ActionListener listener(std::function<void(const Action&, DispatchPhase, App&)> f) {
  return std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, App&)>>(std::move(f));
}

std::string phase_name(DispatchPhase phase) { return phase == DispatchPhase::Capture ? "capture" : "bubble"; }

TEST(AppMenuTest, WithoutAnActiveWindowTheAppListenersRunAndMayStopPropagation) {
  TestApp test;
  Log log;
  {
    AppMut app = test.borrow();
    app->on_action(TypeId::of<vesk::NoAction>(), listener([&](const Action&, DispatchPhase phase, App& app) {
                     log.push_back("first " + phase_name(phase));
                     app.stop_propagation();
                   }));
    app->on_action(TypeId::of<vesk::NoAction>(), listener([&](const Action&, DispatchPhase phase, App&) {
                     log.push_back("second " + phase_name(phase));
                   }));
  }
  test.platform->app_menu_action.call(vesk::NoAction());
  EXPECT_EQ(log, Log{"first capture"});
}

TEST(AppMenuTest, ListenerAddedDuringCaptureJoinsBehindAndBubbles) {
  TestApp test;
  Log log;
  test.borrow()->on_action<vesk::NoAction>([&](const vesk::NoAction&, DispatchPhase phase, App& app) {
    log.push_back("old " + phase_name(phase));
    if (phase == DispatchPhase::Capture) {
      app.on_action<vesk::NoAction>(
          [&](const vesk::NoAction&, DispatchPhase phase, App&) { log.push_back("new " + phase_name(phase)); });
    }
  });
  test.platform->app_menu_action.call(vesk::NoAction());
  EXPECT_EQ(log, (Log{"old capture", "new bubble", "old bubble"}));
}

TEST(AppMenuTest, ActionOfTheActiveWindowGoesToTheWindowAtTheEndOfTheUpdate) {
  TestApp test;
  Log log;
  {
    AppMut app = test.borrow();
    AnyWindowHandle handle = testing::open_test_window(*app);
    test.platform->set_active_window(handle);
    app->on_action<vesk::NoAction>(
        [&](const vesk::NoAction&, DispatchPhase phase, App&) { log.push_back("app " + phase_name(phase)); });
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
      window.on_action(TypeId::of<vesk::NoAction>(), listener([&](const Action&, DispatchPhase phase, App&) {
                         log.push_back("window " + phase_name(phase));
                       }));
    }));
  }
  test.platform->app_menu_action.call(vesk::NoAction());
  // The App's capture listeners come first; the window handles the action in its bubble
  // phase, so the App's bubble listener never hears it.
  EXPECT_EQ(log, (Log{"app capture", "window capture", "window bubble"}));
}

TEST(AppMenuTest, ItemIsEnabledByTheActiveWindowOrAnAppListener) {
  TestApp test;
  AnyWindowHandle handle = testing::open_test_window(*test.borrow());
  test.platform->set_active_window(handle);
  EXPECT_EQ(test.platform->validate_app_menu_command.call(vesk::NoAction()), false);

  test.borrow()->on_action<vesk::NoAction>([](const vesk::NoAction&, DispatchPhase, App&) {});
  EXPECT_EQ(test.platform->validate_app_menu_command.call(vesk::NoAction()), true)
      << "the window answers false, the App's listener enables the item";

  test.platform->set_active_window(AnyWindowHandle{WindowId{9, 1}, TypeId::of<testing::TestView>()});
  EXPECT_EQ(test.platform->validate_app_menu_command.call(vesk::Unbind("x")), false);
}

TEST(AppMenuTest, OpeningTheMenuClearsEveryWindowsPendingKeystrokes) {
  TestApp test;
  int notified = 0;
  std::vector<Subscription> subscriptions;
  {
    AppMut app = test.borrow();
    for (int i = 0; i < 2; ++i) {
      AnyWindowHandle handle = testing::open_test_window(*app);
      ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
        subscriptions.push_back(window.observe_pending_input([&](Window&, App&) { ++notified; }));
      }));
    }
  }
  test.platform->will_open_app_menu.call();
  EXPECT_EQ(notified, 2);
}

// ---- Displays

Bounds<Pixels> screen(float x) { return {{Pixels(x), Pixels(0)}, {Pixels(1920), Pixels(1080)}}; }

TEST(AppDisplaysTest, ChangesReachTheDisplayObserversAndChangedOnesTheirWindows) {
  TestApp test;
  DisplayId left{1}, right{2}, added{3};
  test.platform->set_displays(
      {std::make_shared<TestDisplay>(left, screen(0)), std::make_shared<TestDisplay>(right, screen(1920))});
  test.cell = App::create(test.platform);  // construction reads the displays
  std::vector<DisplayChange> changes;
  int window_told = 0;
  std::vector<Subscription> subscriptions;
  {
    AppMut app = test.borrow();
    EXPECT_TRUE(app->has_display(left));
    subscriptions.push_back(
        app->observe_displays([&](const DisplayChange& change, App&) { changes.push_back(change); }));
    testing::open_test_window(*app);
  }
  test.platform->windows().back()->display = left;
  {
    AppMut app = test.borrow();
    AnyWindowHandle handle = *app->window_handle(app->window_ids().back());
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      subscriptions.push_back(window.observe_display([&](Window&, App&) { ++window_told; }));
      window.bounds_changed(app);
    }));
    Window::display_changed(handle.id, *app);
    EXPECT_EQ(window_told, 1) << "a window that re-read its display tells its observers";
  }

  // The left display gains a refresh rate, the right one is unplugged, a new one comes.
  test.platform->set_displays({std::make_shared<TestDisplay>(left, screen(0), Duration(0, 16'666'667)),
                               std::make_shared<TestDisplay>(added, screen(0)),
                               std::make_shared<TestDisplay>(added, screen(3840))});
  test.platform->displays_changed.call();
  EXPECT_EQ(changes, (std::vector<DisplayChange>{{DisplayChange::Removed, 0, right},
                                                 {DisplayChange::Changed, DisplayChange::kRefreshInterval, left},
                                                 {DisplayChange::Added, 0, added}}));
  EXPECT_EQ(window_told, 2);
  AppMut app = test.borrow();
  EXPECT_EQ(app->displays().back().second.bounds, screen(3840)) << "the later of two equal ids wins";
  EXPECT_FALSE(app->has_display(right));
}

TEST(AppDisplaysTest, NanBoundsAlwaysCountAsChanged) {
  TestApp test;
  Bounds<Pixels> odd = screen(std::numeric_limits<float>::quiet_NaN());
  test.platform->set_displays({std::make_shared<TestDisplay>(DisplayId{1}, odd)});
  test.cell = App::create(test.platform);
  std::vector<DisplayChange> changes;
  Subscription observing =
      test.borrow()->observe_displays([&](const DisplayChange& change, App&) { changes.push_back(change); });
  test.borrow()->refresh_displays();
  EXPECT_EQ(changes, (std::vector<DisplayChange>{{DisplayChange::Changed, DisplayChange::kBounds, DisplayId{1}}}));
}

}  // namespace
}  // namespace brix
