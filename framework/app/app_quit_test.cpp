/*
 * Fires the platform's quit callback and checks the shutdown it starts: the handlers run and hand
 * back futures, the windows are dropped, queued effects are flushed, and only then are the futures
 * polled, for at most 200ms of the dispatcher's time. The callback needs the App unborrowed, so
 * set-up either borrows for one statement or ends its borrow with a block. The handlers write to
 * the test's locals, and their subscriptions are kept in scope until the quit is over.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/source_location.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/testing/drop_marker.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;
using Log = std::vector<std::string>;

// Takes what was captured so far and keeps the App's own lines. A call whose result is ignored
// discards the lines of the set-up, so that the next call shows just what the quit logged.
std::vector<testing::LogCapture::Line> app_lines() {
  std::vector<testing::LogCapture::Line> lines;
  for (auto& line : testing::LogCapture::installed().take()) {
    if (line.target == "brix::app") lines.push_back(std::move(line));
  }
  return lines;
}

struct QuitCounter {
  int count = 0;
};

// Work that is ready on its first poll must cost no time: the clock still reads the start, not
// 200ms later. The callback returns with the future destroyed and the quitting state ended.
TEST(AppQuitTest, FinishedQuitWorkEndsTheShutdownAtOnce) {
  TestApp test;
  Instant start = test.platform->dispatcher()->now();
  bool dropped = false;
  Subscription handler = test.borrow()->on_app_quit(
      [&](App&) { return BoxFuture<Unit>(testing::DropMarker(&dropped, /*ready_at_once=*/true)); });
  app_lines();
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(app_lines().empty());
  EXPECT_EQ(test.platform->dispatcher()->now(), start);
  EXPECT_FALSE(test.borrow()->quitting());
}

// Two futures that never finish share a single timeout. Waiting for them one after the other would
// end at 400ms and could log twice, whereas the test wants 200ms and one line.
TEST(AppQuitTest, UnfinishedQuitWorkIsDroppedAfterTheTimeoutWithOneErrorLine) {
  TestApp test;
  Instant start = test.platform->dispatcher()->now();
  bool first_dropped = false, second_dropped = false;
  std::vector<Subscription> handlers;
  handlers.push_back(
      test.borrow()->on_app_quit([&](App&) { return BoxFuture<Unit>(testing::DropMarker(&first_dropped)); }));
  handlers.push_back(
      test.borrow()->on_app_quit([&](App&) { return BoxFuture<Unit>(testing::DropMarker(&second_dropped)); }));
  app_lines();
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  EXPECT_TRUE(first_dropped && second_dropped);
  EXPECT_EQ(test.platform->dispatcher()->now(), start.checked_add(200ms));
  std::vector<testing::LogCapture::Line> lines = app_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  EXPECT_EQ(lines[0].message, "timed out waiting on app_will_quit");
}

// The handler runs first but its future is polled last, after the window has let go of its root
// view. "closed observer" must be missing from the log, and no quit request may be counted,
// because a quit drops windows without the steps that closing one by hand takes.
TEST(AppQuitTest, WindowsAreDroppedWithoutClosedObserversAndTheirEffectsFlushedBeforeTheWait) {
  TestApp test;
  Log log;
  std::vector<Subscription> subscriptions;
  {
    AppMut app = test.borrow();
    AnyWindowHandle handle = testing::open_test_window(*app);
    // A strong handle that must die with this block. If it lived on, dropping the window would not
    // release the root, and "root released" would be missing from the log.
    Entity<testing::TestView> root =
        *app->update_window(handle.id, [](AnyView root, Window&, App&) { return *root.downcast<testing::TestView>(); });
    subscriptions.push_back(
        app->observe_release(root, [&](testing::TestView&, App&) { log.push_back("root released"); }));
    subscriptions.push_back(app->on_window_closed([&](App&, WindowId) { log.push_back("closed observer"); }));
    subscriptions.push_back(app->on_app_quit([&](App&) {
      log.push_back("quit handler");
      return BoxFuture<Unit>(poll_fn([&](const Waker&) {
        log.push_back("quit work polled");
        return Poll<Unit>(Unit{});
      }));
    }));
  }
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  EXPECT_EQ(log, (Log{"quit handler", "root released", "quit work polled"}));
  EXPECT_TRUE(test.platform->windows()[0]->closed);
  EXPECT_EQ(test.platform->quit_requests(), 0u);
  EXPECT_TRUE(test.borrow()->window_ids().empty());
}

// The handler notifies a, whose observer notifies b. With a nested flush the log would read "a
// begins", "b", "a ends"; the queue gives "a begins", "a ends", "b".
TEST(AppQuitTest, EffectsQueuedAtQuitRunInOrderWithoutNestedFlushes) {
  TestApp test;
  Log log;
  std::vector<Subscription> subscriptions;
  Entity<QuitCounter> a = test.borrow()->new_entity<QuitCounter>([](Context<QuitCounter>&) { return QuitCounter{}; });
  Entity<QuitCounter> b = test.borrow()->new_entity<QuitCounter>([](Context<QuitCounter>&) { return QuitCounter{}; });
  {
    AppMut app = test.borrow();
    subscriptions.push_back(app->observe(a, [&log, b](Entity<QuitCounter>, App& app) {
      log.push_back("a begins");
      // This update ends inside the running flush, so it merely queues b's notification; b's
      // observer waits until this closure has returned.
      app.update_entity(b, [](QuitCounter&, Context<QuitCounter>& cx) { cx.notify(); });
      log.push_back("a ends");
    }));
    subscriptions.push_back(app->observe(b, [&](Entity<QuitCounter>, App&) { log.push_back("b"); }));
    subscriptions.push_back(app->on_app_quit([a](App& app) {
      app.notify(a.entity_id());
      return BoxFuture<Unit>(poll_fn([](const Waker&) { return Poll<Unit>(Unit{}); }));
    }));
  }
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  EXPECT_EQ(log, (Log{"a begins", "a ends", "b"}));
}

TEST(AppQuitTest, ToAsyncDuringTheWaitLogsTheCallerAndStillGivesAWorkingHandle) {
  TestApp test;
  std::optional<AsyncApp> handle;
  base::SourceLocation caller;
  Subscription handler = test.borrow()->on_app_quit([&](App& app) {
    return BoxFuture<Unit>(poll_fn([&](const Waker&) {
      // Kept in a variable because the logged file and line are compared with this very location
      // below.
      caller = base::SourceLocation::current();
      handle = app.to_async(caller);
      return Poll<Unit>(Unit{});
    }));
  });
  app_lines();
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  std::vector<testing::LogCapture::Line> lines = app_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  // With position 0, rfind can match at the start alone, so this tests a prefix and leaves the
  // text after the newline open.
  EXPECT_EQ(lines[0].message.rfind("Can't spawn on main thread after on_app_quit\n", 0), 0u) << lines[0].message;
  EXPECT_EQ(lines[0].file, caller.file_name());
  EXPECT_EQ(lines[0].line, caller.line());
  ASSERT_TRUE(handle);
  // Updating borrows the App anew, which would end the program if the shutdown still held its
  // borrow.
  EXPECT_FALSE(handle->update([](App& app) { return app.quitting(); }));
}

// A quit that finds the App borrowed answers false and leaves the handler registered, so the same
// callback succeeds once the borrow has ended.
TEST(AppQuitTest, QuitWhileTheAppIsBorrowedDoesNothing) {
  TestApp test;
  bool called = false;
  Subscription handler = test.borrow()->on_app_quit([&](App&) {
    called = true;
    return BoxFuture<Unit>(poll_fn([](const Waker&) { return Poll<Unit>(Unit{}); }));
  });
  {
    AppMut busy = test.borrow();
    EXPECT_EQ(test.platform->quit_requested.call(), false);
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(test.platform->quit_requested.call(), true);
  EXPECT_TRUE(called);
}

// Asking for the foreground executor during the wait is fatal, while to_async in the same state
// just logs. The death check runs the quit in a child process, so this process never enters the
// handler.
TEST(AppQuitDeathTest, MainThreadWorkCannotStartWhileQuitting) {
  TestApp test;
  Subscription handler = test.borrow()->on_app_quit([](App& app) {
    return BoxFuture<Unit>(poll_fn([&app](const Waker&) {
      app.foreground_executor();
      return Poll<Unit>(Unit{});
    }));
  });
  EXPECT_DEATH(test.platform->quit_requested.call(), "Can't spawn on main thread after on_app_quit");
}

}  // namespace
}  // namespace brix
