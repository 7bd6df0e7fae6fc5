/*
 * Checks how ThreadPool orders work by priority and by due time, which thread runs a delayed task
 * and how long an idle worker stays, along with spawn_detached_thread. The tests run real threads
 * and meet them through promises: a task sets one, and the test blocks on its future before it
 * reads what the tasks recorded. Where order matters, a gate holds the thread in question so that
 * tasks pile up behind it before the first of them can run.
 */
#include "host/win/thread_pool.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/shell/testing/eventually.h"

namespace host::win {
namespace {

using namespace std::chrono_literals;

TEST(HostWinThreadPoolTest, HigherPrioritiesRunFirst) {
  ThreadPool pool(1);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  ASSERT_TRUE(pool.submit(TaskPriority::normal, [open] { open.wait(); }).ok());  // holds the one worker
  std::mutex m;
  std::vector<int> order;
  auto record = [&](int v) {
    return [&, v] {
      std::lock_guard lock(m);
      order.push_back(v);
    };
  };
  ASSERT_TRUE(pool.submit(TaskPriority::low, record(3)).ok());
  ASSERT_TRUE(pool.submit(TaskPriority::normal, record(2)).ok());
  ASSERT_TRUE(pool.submit(TaskPriority::high, record(1)).ok());
  // Has the same priority as record(1), so it checks that equals run in the order they were
  // submitted.
  ASSERT_TRUE(pool.submit(TaskPriority::high, record(11)).ok());
  gate.set_value();
  std::promise<void> done;
  // Low like record(3) and submitted after it, so it runs last and waiting for it covers the four
  // recorded tasks. That is why order can be read below without the lock.
  ASSERT_TRUE(pool.submit(TaskPriority::low, [&] { done.set_value(); }).ok());
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 3}));
}

TEST(HostWinThreadPoolTest, DelayedTasksRunByDueTime) {
  // The hour-long delay is far beyond any stall between two requests, so the short one falls
  // due first whichever was armed first, and must not wait behind the other.
  for (bool hour_first : {true, false}) {
    for (DelayedRunner runner : {DelayedRunner::worker, DelayedRunner::timer_thread}) {
      std::promise<void> done;
      ThreadPool pool(1);
      auto arm_hour = [&] {
        ASSERT_TRUE(pool.submit_after(
                            1h, [] { ADD_FAILURE() << "ran before its hour"; }, runner)
                        .ok());
      };
      if (hour_first) arm_hour();
      ASSERT_TRUE(pool.submit_after(
                          5ms, [&] { done.set_value(); }, runner)
                      .ok());
      if (!hour_first) arm_hour();
      // A delay too long for the clock is accepted and simply never comes due here.
      ASSERT_TRUE(pool.submit_after(
                          std::chrono::nanoseconds::max(), [] { ADD_FAILURE() << "ran"; }, runner)
                      .ok());
      // The bound turns a short task stuck behind the hour into a failure after a minute instead
      // of a test that hangs for the hour.
      EXPECT_EQ(done.get_future().wait_for(60s), std::future_status::ready)
          << "the short delay waited behind the hour, armed " << (hour_first ? "after" : "before") << " it";
    }
  }
}

TEST(HostWinThreadPoolTest, TasksFoundDueTogetherRunInDeadlineOrder) {
  ThreadPool pool(1);
  // Holds the timer thread, so that every task below is due by the time it looks again.
  std::promise<void> holding, gate;
  std::shared_future<void> open = gate.get_future().share();
  ASSERT_TRUE(pool.submit_after(
                      0ms,
                      [&, open] {
                        holding.set_value();
                        open.wait();
                      },
                      DelayedRunner::timer_thread)
                  .ok());
  // Until this returns the timer thread may not have reached the gate, and a task armed below
  // could run before the others are queued.
  holding.get_future().wait();
  std::mutex m;
  std::vector<int> order;
  std::promise<void> all_ran;
  const auto armed_at = std::chrono::steady_clock::now();
  // Neither this arming order nor its reverse (20, 10, 30) gives the expected 10, 20, 30, so only
  // sorting by deadline passes.
  for (int millis : {30, 10, 20}) {
    ASSERT_TRUE(pool.submit_after(
                        std::chrono::milliseconds(millis),
                        [&, millis] {
                          std::lock_guard lock(m);
                          order.push_back(millis);
                          // The size is checked under the lock, so exactly one task sees 3;
                          // setting the promise twice would throw.
                          if (order.size() == 3) all_ran.set_value();
                        },
                        DelayedRunner::timer_thread)
                    .ok());
  }
  ASSERT_TRUE(host::shell::testing::eventually([&] { return std::chrono::steady_clock::now() >= armed_at + 30ms; }));
  gate.set_value();
  all_ran.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
}

TEST(HostWinThreadPoolTest, DelayedTasksRunOnTheThreadTheyAskFor) {
  ThreadPool pool(1);
  auto thread_name = [] {
    // A Linux thread name has at most 15 characters and a terminating null, so 16 bytes hold any
    // of them.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string(name);
  };
  struct Case {
    DelayedRunner runner;
    std::string thread;
  };
  for (const Case& c : {Case{DelayedRunner::worker, "pool-worker"}, Case{DelayedRunner::timer_thread, "pool-timer"}}) {
    std::promise<std::string> ran_on;
    ASSERT_TRUE(pool.submit_after(
                        1ms, [&] { ran_on.set_value(thread_name()); }, c.runner)
                    .ok());
    EXPECT_EQ(ran_on.get_future().get(), c.thread);
  }
}

TEST(HostWinThreadPoolTest, AnIdlePoolKeepsNoWorker) {
  ThreadPool pool(4, 50ms);
  std::promise<pid_t> worker;
  ASSERT_TRUE(pool.submit(TaskPriority::normal, [&] { worker.set_value(gettid()); }).ok());
  // The kernel lists the live threads of the process here by id, so the entry disappears once the
  // worker has really ended.
  const std::string task = "/proc/self/task/" + std::to_string(worker.get_future().get());
  EXPECT_TRUE(host::shell::testing::eventually([&] { return !std::filesystem::exists(task); }))
      << "the worker ends once it has waited for work for the keep-alive";
  // With the only worker gone, this task can run only if the pool starts another.
  std::promise<void> again;
  ASSERT_TRUE(pool.submit(TaskPriority::low, [&] { again.set_value(); }).ok());
  again.get_future().wait();
}

TEST(HostWinThreadPoolTest, DetachedThreadsRunTheirFunction) {
  auto result = std::make_shared<std::promise<int>>();  // outlives the test if need be
  auto value = result->get_future();
  ASSERT_TRUE(spawn_detached_thread([result] { result->set_value(7); }).ok());
  EXPECT_EQ(value.get(), 7);
}

}  // namespace
}  // namespace host::win
