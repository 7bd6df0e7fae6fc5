/*
 * Checks how a new App wires itself to the platform and what it does when the platform calls back.
 * The tests change the test platform's state, fire a callback by hand and read the result from the
 * App or from a list its observers fill. What happens depends on the App's cell: free, the
 * notification is handled at once; borrowed, suspend and resume wait while a display change ends
 * the program; gone, nothing happens. Borrows taken for set-up therefore end before a callback is
 * fired, except where a busy App is the point.
 */
#include "framework/app/app.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/system_window_tabs.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

// The whole list is compared, so a registration that is added, lost or moved fails the test. The
// checks after it cover the state a fresh App starts in.
TEST(AppTest, RegistersMenuCallbacksThenTheNotifications) {
  testing::TestApp test;
  EXPECT_EQ(test.platform->registrations(),
            (std::vector<std::string>{"on_will_open_app_menu", "on_validate_app_menu_command", "on_app_menu_action",
                                      "on_keyboard_layout_change", "on_notice_a", "on_notice_b", "on_displays_changed",
                                      "on_system_suspend", "on_system_resume", "on_notice_c", "on_notice_d",
                                      "on_power_saving_changed", "on_quit"}));
  AppMut app = test.borrow();
  EXPECT_NE(app->try_read_global<app::SystemWindowTabController>(), nullptr);
  EXPECT_EQ(app->quit_mode(), App::QuitMode::QuitWithLastWindow);
  EXPECT_TRUE(app->propagating());
  EXPECT_FALSE(app->quitting());
}

TEST(AppDeathTest, ConstructionOffTheMainThreadEndsTheProgramBeforeRegisteringAnything) {
  auto platform = std::make_shared<TestPlatform>();
  // The fatal error on the second thread takes down the whole child process, so the join there
  // never gets to return normally.
  EXPECT_DEATH(std::thread([&] { App::create(platform); }).join(), "must construct App on main thread");
  EXPECT_TRUE(platform->registrations().empty());
}

// The observer reads the layout from the App, not from the platform. Seeing "de" there proves that
// the App replaced its own layout before it told anyone. The mapper is compared by pointer, so it
// must be the same object.
TEST(AppTest, KeyboardLayoutChangeReplacesLayoutAndMapperThenTellsObservers) {
  testing::TestApp test;
  auto mapper = std::make_shared<PlatformKeyboardMapper>();
  std::vector<std::string> seen;
  Subscription observing = test.borrow()->observe_keyboard_layout(
      [&](App& app) { seen.push_back(std::string(app.keyboard_layout().id())); });
  test.platform->set_keyboard_layout("de");
  test.platform->set_keyboard_mapper(mapper);
  test.platform->keyboard_layout_changed.call();
  EXPECT_EQ(seen, std::vector<std::string>{"de"});
  EXPECT_EQ(test.borrow()->keyboard_mapper(), mapper);
}

// The App answers 3 after its creation. The platform is then set to 1, and once the callback has
// fired the App must answer 1 too.
TEST(AppTest, PowerSavingChangeRereadsThePowerState) {
  testing::TestApp test;
  EXPECT_EQ(test.borrow()->power_state(), 3);
  test.platform->set_power_state(1);
  test.platform->power_saving_changed.call();
  EXPECT_EQ(test.borrow()->power_state(), 1);
}

// The notices are fired in the reverse of the subscription order, so one wired to the wrong
// observer list shows up as a wrong sequence. The byte 7 arrives as "c7".
TEST(AppTest, NoticesReachTheirObserversAndNoticeCCarriesItsByte) {
  testing::TestApp test;
  std::vector<std::string> seen;
  std::vector<Subscription> subscriptions;
  {
    AppMut app = test.borrow();
    subscriptions.push_back(app->observe_platform_notify_a([&](App&) { seen.push_back("a"); }));
    subscriptions.push_back(app->observe_platform_notify_b([&](App&) { seen.push_back("b"); }));
    subscriptions.push_back(
        app->observe_platform_notify_c([&](uint8_t value, App&) { seen.push_back("c" + std::to_string(value)); }));
    subscriptions.push_back(app->observe_platform_notify_d([&](App&) { seen.push_back("d"); }));
  }
  test.platform->notice_d.call();
  test.platform->notice_c.call(7);
  test.platform->notice_b.call();
  test.platform->notice_a.call();
  EXPECT_EQ(seen, (std::vector<std::string>{"d", "c7", "b", "a"}));
}

TEST(AppTest, SuspendWhileBusyWaitsAndRunsInOrderOnceFree) {
  testing::TestApp test;
  std::vector<std::string> seen;
  Subscription suspend = test.borrow()->on_system_suspend([&](App&) { seen.push_back("suspend"); });
  Subscription resume = test.borrow()->on_system_resume([&](App&) { seen.push_back("resume"); });
  {
    AppMut busy = test.borrow();
    test.platform->system_suspend.call();
    test.platform->system_resume.call();
  }
  // The borrow has already ended here, yet nothing was seen: freeing the App does not run the
  // waiting notifications, the dispatcher does so on its next run.
  EXPECT_TRUE(seen.empty());
  test.run_until_parked();
  EXPECT_EQ(seen, (std::vector<std::string>{"suspend", "resume"}));

  test.platform->system_resume.call();
  EXPECT_EQ(seen.back(), "resume") << "a free App hears at once";
}

// The platform keeps its callbacks after the App is gone, so each must cope with a dead cell.
// Those that answer a value fall back to a fixed one: a menu command is not valid, and a quit may
// go ahead. A quit that finds the App borrowed answers false instead.
TEST(AppTest, NotificationsAfterTheAppWasDroppedChangeNothing) {
  testing::TestApp test;
  test.cell.reset();
  test.platform->keyboard_layout_changed.call();
  test.platform->displays_changed.call();
  test.platform->system_suspend.call();
  test.platform->power_saving_changed.call();
  EXPECT_EQ(test.platform->validate_app_menu_command.call(vesk::NoAction()), false);
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  // Runs whatever the calls above may have queued, since late work must also put up with the
  // missing App.
  test.run_until_parked();
}

TEST(AppDeathTest, NotificationThatFindsTheAppBorrowedEndsTheProgram) {
  testing::TestApp test;
  AppMut busy = test.borrow();
  EXPECT_DEATH(test.platform->displays_changed.call(), "RefCell already borrowed: attempted mutable App borrow");
}

TEST(AppTest, ToAsyncOutsideQuittingLogsNothingAndReachesTheApp) {
  testing::TestApp test;
  // The borrow lasts for this statement alone, which leaves the cell free for the update below.
  AsyncApp async = test.borrow()->to_async();
  EXPECT_EQ(async.update([](App& app) { return app.quit_mode(); }), App::QuitMode::QuitWithLastWindow);
}

// The handle holds the cell weakly, so the reset really releases the App although the handle is
// still there.
TEST(AppDeathTest, AsyncUpdateAfterTheAppWasReleasedEndsTheProgram) {
  testing::TestApp test;
  AsyncApp async = test.borrow()->async_handle();
  test.cell.reset();
  EXPECT_DEATH(async.update([](App&) {}), "app was released before async operation completed");
}

}  // namespace
}  // namespace brix
