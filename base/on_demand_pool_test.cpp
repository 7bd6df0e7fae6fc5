#include "base/on_demand_pool.h"
#include "base/testing/eventually.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace base {
namespace {

using namespace std::chrono_literals;

using base::testing::eventually;

TEST(OnDemandPoolTest, ThreadsStartWithWorkUpToTheLimitAndEndWhenIdle) {
  OnDemandPool pool(2, 50ms);
  EXPECT_EQ(pool.threads(), 0u) << "no work, no thread";
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> started{0}, finished{0};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pool.post([&, open] {
      ++started;
      open.wait();
      ++finished;
    }));
  }
  ASSERT_TRUE(eventually([&] { return started == 2; }));
  EXPECT_EQ(pool.threads(), 2u) << "the limit holds while jobs wait";
  gate.set_value();
  ASSERT_TRUE(eventually([&] { return finished == 5; }));
  EXPECT_TRUE(eventually([&] { return pool.threads() == 0; })) << "idle threads end after the keep-alive";

  std::promise<int> later;
  ASSERT_TRUE(pool.post([&] { later.set_value(7); }));
  EXPECT_EQ(later.get_future().get(), 7) << "a new thread starts for later work";
}

TEST(OnDemandPoolTest, AbandonDropsWhatWaitsAndJoinRunsIt) {
  for (const bool join : {false, true}) {
    auto pool = std::make_unique<OnDemandPool>(1, 10s);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<void> holding;
    ASSERT_TRUE(pool->post([&, open] {
      holding.set_value();
      open.wait();
    }));
    holding.get_future().wait();
    auto queued = std::make_shared<int>(0);
    std::atomic<bool> ran{false};
    ASSERT_TRUE(pool->post([&ran, queued] { ran = true; }));
    // The gate opens only once the pool stops when it abandons: opened before, the only thread
    // could take the queued job first.
    if (join) {
      gate.set_value();
      pool->join();
    } else {
      pool->abandon();
      gate.set_value();
    }
    EXPECT_FALSE(pool->post([] {})) << "a stopped pool takes nothing";
    EXPECT_EQ(ran, join) << (join ? "join" : "abandon");
    if (!join) {
      EXPECT_EQ(queued.use_count(), 1) << "the dropped job's captures are gone";
      EXPECT_TRUE(eventually([&] { return pool->threads() == 0; }));
    }
  }
}

}  // namespace
}  // namespace base
