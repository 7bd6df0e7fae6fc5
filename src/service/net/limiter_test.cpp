#include "src/service/net/limiter.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/runtime/channel.h"
#include "src/runtime/runtime.h"

namespace kivora::net {
namespace {

using namespace std::chrono_literals;

constexpr FetchPriority kFeed{};
constexpr FetchPriority kImage{1, 0, 0};

class LimiterTest : public ::testing::Test {
 protected:
  // A task that takes a permit, reports its name, and holds the permit until told to go.
  struct Holder {
    rt::JoinHandle<void> task;
    rt::Sender<int> release;
  };

  Holder hold(std::shared_ptr<Limiter> limiter, FetchPriority priority, std::string name) {
    auto [release, released] = rt::unbounded_channel<int>();
    auto task = runtime_->handle().spawn(
        [](std::shared_ptr<Limiter> limiter, FetchPriority priority, std::string name,
           rt::Sender<std::string> granted, rt::Receiver<int> released) -> rt::Async<void> {
          Permit permit = co_await limiter->acquire(priority);
          granted.send(name);
          co_await released.recv();
        }(std::move(limiter), priority, std::move(name), granted_tx_, std::move(released)));
    return Holder{std::move(task), std::move(release)};
  }

  std::string next_granted() {
    return runtime_->handle().block_on(granted_rx_.recv()).take().value_or("(none)");
  }

  // Waits until the limiter has this many waiters queued.
  static void wait_queued(const Limiter& limiter, std::size_t count) {
    while (limiter.waiting() < count) std::this_thread::sleep_for(1ms);
  }

  LimiterTest() : LimiterTest(rt::unbounded_channel<std::string>()) {}
  explicit LimiterTest(std::pair<rt::Sender<std::string>, rt::Receiver<std::string>> granted)
      : granted_tx_(std::move(granted.first)), granted_rx_(std::move(granted.second)) {}

  std::unique_ptr<rt::Runtime> runtime_ = rt::Runtime::create().take();
  rt::Sender<std::string> granted_tx_;
  rt::Receiver<std::string> granted_rx_;
};

TEST_F(LimiterTest, ThirdFetchWaitsForAFreeSlot) {
  auto limiter = Limiter::create(2);
  auto a = hold(limiter, kFeed, "a");
  auto b = hold(limiter, kFeed, "b");
  std::vector<std::string> first_two{next_granted(), next_granted()};
  std::sort(first_two.begin(), first_two.end());
  EXPECT_EQ(first_two, (std::vector<std::string>{"a", "b"}));
  auto c = hold(limiter, kFeed, "c");
  wait_queued(*limiter, 1);
  EXPECT_EQ(limiter->active(), 2u);
  a.release.send(0);
  EXPECT_EQ(next_granted(), "c");
  EXPECT_EQ(limiter->active(), 2u);
  b.release.send(0);
  c.release.send(0);
  for (auto* holder : {&a, &b, &c}) (void)runtime_->handle().block_on(holder->task.join());
  EXPECT_EQ(limiter->active(), 0u);
}

TEST_F(LimiterTest, BestPriorityFirstThenArrivalOrder) {
  auto limiter = Limiter::create(1);
  auto first = hold(limiter, kFeed, "first");
  EXPECT_EQ(next_granted(), "first");
  std::vector<Holder> waiting;
  const std::pair<FetchPriority, const char*> arrivals[] = {
      {kImage, "image"},
      {kFeed, "feed 1"},
      {FetchPriority{1, -5, 0}, "icon"},
      {kFeed, "feed 2"},
      {FetchPriority{1, 0, 1}, "thumbnail"},
  };
  for (const auto& [priority, name] : arrivals) {
    waiting.push_back(hold(limiter, priority, name));
    wait_queued(*limiter, waiting.size());
  }
  first.release.send(0);
  for (const char* expected : {"feed 1", "feed 2", "icon", "image", "thumbnail"}) {
    EXPECT_EQ(next_granted(), expected);
    for (auto& holder : waiting) holder.release.send(0);
  }
}

TEST_F(LimiterTest, SetLimitTakesEffectAtOnce) {
  auto limiter = Limiter::create(0);
  auto only = hold(limiter, kFeed, "only");
  EXPECT_EQ(next_granted(), "only");
  auto second = hold(limiter, kFeed, "second");
  wait_queued(*limiter, 1);
  EXPECT_EQ(limiter->active(), 1u) << "a limit of 0 counts as 1";

  limiter->set_limit(2);
  EXPECT_EQ(next_granted(), "second");
  std::vector<Holder> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(hold(limiter, kFeed, std::to_string(i)));
    wait_queued(*limiter, waiting.size());
  }
  limiter->set_limit(4);
  // The first two waiters get the two new slots; their tasks report in either order.
  std::vector<std::string> granted{next_granted(), next_granted()};
  std::sort(granted.begin(), granted.end());
  EXPECT_EQ(granted, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(limiter->active(), 4u);
  EXPECT_EQ(limiter->waiting(), 3u);

  // Lowering the limit takes nothing back; slots come free only below the new limit.
  limiter->set_limit(2);
  only.release.send(0);
  second.release.send(0);
  (void)runtime_->handle().block_on(only.task.join());
  (void)runtime_->handle().block_on(second.task.join());
  EXPECT_EQ(limiter->active(), 2u);
  EXPECT_EQ(limiter->waiting(), 3u);
  waiting[0].release.send(0);
  EXPECT_EQ(next_granted(), "2");
  for (auto& holder : waiting) holder.release.send(0);
}

TEST_F(LimiterTest, AbortedWaiterPassesItsTurnOn) {
  auto limiter = Limiter::create(1);
  auto first = hold(limiter, kFeed, "first");
  EXPECT_EQ(next_granted(), "first");
  auto cancelled = hold(limiter, kFeed, "cancelled");
  wait_queued(*limiter, 1);
  auto next = hold(limiter, kFeed, "next");
  wait_queued(*limiter, 2);
  cancelled.task.abort();
  (void)runtime_->handle().block_on(cancelled.task.join());
  EXPECT_EQ(limiter->waiting(), 2u) << "it keeps its place until its turn";

  first.release.send(0);
  EXPECT_EQ(next_granted(), "next");
  EXPECT_EQ(limiter->active(), 1u);
  EXPECT_EQ(limiter->waiting(), 0u);
  next.release.send(0);
}

TEST_F(LimiterTest, AbortedHolderGivesItsPermitBackAtOnce) {
  auto limiter = Limiter::create(1);
  auto holder = hold(limiter, kFeed, "holder");
  EXPECT_EQ(next_granted(), "holder");
  auto waiter = hold(limiter, kFeed, "waiter");
  wait_queued(*limiter, 1);
  holder.task.abort();
  EXPECT_EQ(next_granted(), "waiter");
  waiter.release.send(0);
}

}  // namespace
}  // namespace kivora::net
