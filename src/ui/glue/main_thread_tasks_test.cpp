// What the app's main-thread work relies on when it starts through the App's foreground
// executor: a task spawned inside an update starts only after that update, a detached one
// runs on after its starter returned, and holding a newer task in place of an older one
// cancels the older.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/context.h"
#include "framework/scheduler/async.h"
#include "framework/testing/test_app.h"

namespace kivora::ui::glue {
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

brix::Async<void> note(Log log, std::string what) {
  log->push_back(std::move(what));
  co_return;
}

brix::Async<void> note_later(brix::BackgroundExecutor timers, Log log, std::string what) {
  co_await timers.timer(std::chrono::milliseconds(50));
  log->push_back(std::move(what));
}

struct Starter {};

TEST(MainThreadTasksTest, ATaskSpawnedInsideAnUpdateStartsAfterIt) {
  brix::testing::TestApp test;
  Log log = std::make_shared<std::vector<std::string>>();
  {
    brix::AppMut app = test.borrow();
    brix::Entity<Starter> starter = app->new_entity<Starter>([](brix::Context<Starter>&) { return Starter{}; });
    app->update_entity(starter, [&](Starter&, brix::Context<Starter>& cx) {
      cx.app().foreground_executor().spawn(note(log, "task")).detach();
      log->push_back("update");
    });
    log->push_back("after the update");
  }
  EXPECT_EQ(*log, (std::vector<std::string>{"update", "after the update"}));
  test.run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"update", "after the update", "task"}));
}

TEST(MainThreadTasksTest, ANewerTimedStepInPlaceOfAnOlderOneCancelsIt) {
  brix::testing::TestApp test;
  Log log = std::make_shared<std::vector<std::string>>();
  std::optional<brix::Task<void>> step;
  {
    brix::AppMut app = test.borrow();
    const brix::BackgroundExecutor& timers = app->background_executor();
    step = app->foreground_executor().spawn(note_later(timers, log, "first"));
    test.run_until_parked();
    step = app->foreground_executor().spawn(note_later(timers, log, "second"));
    test.run_until_parked();
  }
  test.platform->dispatcher()->advance_clock(std::chrono::milliseconds(60));
  test.run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"second"}));
}

}  // namespace
}  // namespace kivora::ui::glue
