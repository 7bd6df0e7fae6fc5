#include "host/win/thread_pool.h"

#include <gtest/gtest.h>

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
  ASSERT_TRUE(pool.submit(TaskPriority::high, record(11)).ok());
  gate.set_value();
  std::promise<void> done;
  ASSERT_TRUE(pool.submit(TaskPriority::low, [&] { done.set_value(); }).ok());
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 3}));
}

TEST(HostWinThreadPoolTest, DelayedTasksRunByDueTime) {
  // The task asked for first is due an hour from now, far beyond any stall between the two
  // requests, so the one asked for next falls due first and must not wait behind it.
  std::promise<void> done;
  ThreadPool pool(1);
  ASSERT_TRUE(pool.submit_after(1h, [] { ADD_FAILURE() << "ran before its hour"; }).ok());
  ASSERT_TRUE(pool.submit_after(5ms, [&] { done.set_value(); }).ok());
  // A delay too long for the clock is accepted and simply never comes due here.
  ASSERT_TRUE(pool.submit_after(std::chrono::nanoseconds::max(), [] { ADD_FAILURE() << "ran"; }).ok());
  EXPECT_EQ(done.get_future().wait_for(60s), std::future_status::ready) << "waited behind the hour-long delay";
}

TEST(HostWinThreadPoolTest, AnIdlePoolKeepsNoWorker) {
  ThreadPool pool(4, 50ms);
  std::promise<pid_t> worker;
  ASSERT_TRUE(pool.submit(TaskPriority::normal, [&] { worker.set_value(gettid()); }).ok());
  const std::string task = "/proc/self/task/" + std::to_string(worker.get_future().get());
  EXPECT_TRUE(host::shell::testing::eventually([&] { return !std::filesystem::exists(task); }))
      << "the worker ends once it has waited for work for the keep-alive";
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
