#include "src/runtime/runtime.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/panic.h"
#include "host/shell/testing/eventually.h"
#include "src/runtime/blocking.h"
#include "src/runtime/cancelled.h"
#include "src/runtime/channel.h"
#include "src/runtime/mutex.h"
#include "src/runtime/notify.h"
#include "src/runtime/oneshot.h"
#include "src/runtime/select.h"
#include "src/runtime/task_set.h"

namespace kivora::rt {
namespace {

using namespace std::chrono_literals;
using host::shell::testing::eventually;

std::unique_ptr<Runtime> make_runtime(std::shared_ptr<Clock> clock = nullptr) {
  RuntimeOptions options;
  options.clock = std::move(clock);
  return Runtime::create(std::move(options)).take();
}

// Sets a flag when the frame that owns it goes, however it goes.
class DropFlag {
 public:
  explicit DropFlag(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  DropFlag(DropFlag&& other) noexcept : flag_(std::move(other.flag_)) {}
  ~DropFlag() {
    if (flag_) flag_->store(true);
  }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

TEST(RuntimeTest, RunsTasksOnTwoWorkersAndJoinsTheirValues) {
  auto runtime = make_runtime();
  std::latch both_running(2);
  // Coroutine lambdas take what they use as parameters: captures would go with the lambda.
  auto meet = [](std::latch& both_running) -> Async<int> {
    both_running.arrive_and_wait();  // needs two threads running tasks at once
    co_return 21;
  };
  auto a = runtime->handle().spawn(meet(both_running));
  auto b = runtime->handle().spawn(meet(both_running));
  auto sum = runtime->handle().block_on([](JoinHandle<int> a, JoinHandle<int> b) -> Async<int> {
    co_return *co_await a.join() + *co_await b.join();
  }(a, b));
  EXPECT_EQ(sum.value(), 42);
}

TEST(RuntimeTest, AbortCancelsAtTheNextAwait) {
  auto runtime = make_runtime();
  std::atomic<bool> running{false}, go{false}, passed_await{false};
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  auto task = runtime->handle().spawn(
      [](std::atomic<bool>& running, std::atomic<bool>& go, std::atomic<bool>& passed_await,
         std::shared_ptr<std::atomic<bool>> dropped) -> Async<void> {
        DropFlag guard{dropped};
        running = true;
        while (!go) std::this_thread::yield();
        co_await sleep(1h);
        passed_await = true;
      }(running, go, passed_await, dropped));
  while (!running) std::this_thread::yield();
  task.abort();  // arrives while the task is busy, takes effect at its await
  go = true;
  auto joined = runtime->handle().block_on(task.join());
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(joined->error().to_string(), "task was cancelled");
  EXPECT_NE(joined->error().kind<Cancelled>(), nullptr) << "told apart from a failure by its kind";
  EXPECT_FALSE(passed_await);
  EXPECT_TRUE(*dropped);
  EXPECT_TRUE(task.is_finished());
}

TEST(RuntimeTest, AbortReachesTasksParkedOnEveryKindOfWait) {
  auto runtime = make_runtime();
  auto [tx, rx] = unbounded_channel<int>();
  auto [once_tx, once_rx] = oneshot<int>();
  Notify notify;
  Mutex<int> mutex;
  auto held = runtime->handle().block_on(mutex.lock()).take();
  auto blocking_started = std::make_shared<std::latch>(1);
  auto release_blocking = std::make_shared<std::latch>(1);

  std::vector<JoinHandle<void>> tasks;
  tasks.push_back(runtime->handle().spawn([](Receiver<int> rx) -> Async<void> {
    co_await rx.recv();
  }(std::move(rx))));
  tasks.push_back(runtime->handle().spawn([](OneShotReceiver<int> rx) -> Async<void> {
    co_await rx.recv();
  }(std::move(once_rx))));
  tasks.push_back(runtime->handle().spawn(notify.notified()));
  tasks.push_back(runtime->handle().spawn(
      [](Mutex<int>& mutex) -> Async<void> { co_await mutex.lock(); }(mutex)));
  tasks.push_back(runtime->handle().spawn(
      [](std::shared_ptr<std::latch> started, std::shared_ptr<std::latch> release) -> Async<void> {
        auto job = [started, release] {
          started->count_down();
          release->wait();
        };
        (void)co_await spawn_blocking(std::move(job));
      }(blocking_started, release_blocking)));
  tasks.push_back(runtime->handle().spawn([]() -> Async<void> {
    co_await select(sleep(1h), sleep(2h));
  }()));
  blocking_started->wait();
  // No task needs watching until it waits: an abort runs on the task's strand, queued after the
  // task's first run there, and that run ends only when the task parks on its wait.
  for (auto& task : tasks) task.abort();
  for (auto& task : tasks) {
    auto joined = runtime->handle().block_on(task.join()).take();
    EXPECT_EQ(joined.error().to_string(), "task was cancelled");
  }
  release_blocking->count_down();
  EXPECT_FALSE(tx.send(1)) << "the receiver went with the aborted task's frame";
}

TEST(RuntimeTest, DetachedTaskRunsToItsEnd) {
  auto runtime = make_runtime();
  auto [tx, rx] = unbounded_channel<std::string>();
  {
    auto task = runtime->handle().spawn([](Sender<std::string> tx) -> Async<void> {
      co_await yield_now();
      tx.send("done");
    }(tx));
    task.detach();
  }
  auto got = runtime->handle().block_on(rx.recv()).take();
  EXPECT_EQ(got, "done");
}

TEST(RuntimeTest, UncaughtExceptionEndsOnlyItsTaskAndIsReported) {
  std::vector<std::string> panics;
  std::mutex panics_mutex;
  base::set_panic_hook([&](const base::PanicInfo& info) {
    std::lock_guard lock(panics_mutex);
    panics.emplace_back(info.message);
  });
  auto runtime = make_runtime();
  auto failing = runtime->handle().spawn([]() -> Async<int> {
    co_await yield_now();
    throw std::runtime_error("boom");
  }());
  auto joined = runtime->handle().block_on(failing.join()).take();
  EXPECT_EQ(joined.error().to_string(), "task panicked: boom");
  auto still_fine = runtime->handle().block_on([]() -> Async<int> { co_return 7; }());
  EXPECT_EQ(still_fine.value(), 7);
  base::set_panic_hook(nullptr);
  std::lock_guard lock(panics_mutex);
  EXPECT_EQ(panics, std::vector<std::string>{"boom"});
}

TEST(TaskSetTest, CollectsResultsAsTasksEndAndAbortsTheRestWhenDropped) {
  base::set_panic_hook([](const base::PanicInfo&) {});
  auto clock = std::make_shared<ManualClock>();
  auto runtime = make_runtime(clock);
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  auto [seen_tx, seen_rx] = unbounded_channel<std::string>();
  auto collector = runtime->handle().spawn(
      [](std::shared_ptr<std::atomic<bool>> dropped, Sender<std::string> seen) -> Async<void> {
        auto after = [](Duration wait, int value) -> Async<int> {
          co_await sleep(wait);
          if (value < 0) throw std::runtime_error("negative");
          co_return value;
        };
        auto forever = [](std::shared_ptr<std::atomic<bool>> dropped) -> Async<int> {
          DropFlag guard(dropped);
          co_await sleep(1h);
          co_return 0;
        };
        TaskSet<int> set;
        set.spawn(after(3s, 3));
        set.spawn(after(1s, 1));
        set.spawn(after(2s, -1));
        set.spawn(forever(dropped));
        for (int i = 0; i < 3; ++i) {
          auto result = co_await set.next();
          seen.send(result->ok() ? std::to_string(result->value()) : result->error().to_string());
        }
        EXPECT_EQ(set.size(), 1u);
      }(dropped, seen_tx));
  while (clock->sleeping() < 4) std::this_thread::yield();
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    clock->advance(1s);
    seen.push_back(runtime->handle().block_on(seen_rx.recv()).take().value_or("(none)"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "task panicked: negative", "3"}));
  EXPECT_TRUE(runtime->handle().block_on(collector.join()).take().ok());
  EXPECT_TRUE(eventually([&] { return dropped->load(); })) << "the task still running went with the set";
  base::set_panic_hook(nullptr);
}

TEST(ChannelTest, KeepsOrderAndReportsClosedEnds) {
  auto runtime = make_runtime();
  auto [tx, rx] = unbounded_channel<int>();
  std::thread outside([tx = tx] {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(i));
  });
  outside.join();
  {
    Sender<int> dropped = std::move(tx);
  }
  auto received = runtime->handle().block_on([](Receiver<int> rx) -> Async<std::vector<int>> {
    std::vector<int> got;
    while (auto value = co_await rx.recv()) got.push_back(*value);
    co_return got;  // none once every sender is gone
  }(std::move(rx)));
  ASSERT_EQ(received->size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ((*received)[i], i);

  auto [tx2, rx2] = unbounded_channel<int>();
  { Receiver<int> gone = std::move(rx2); }
  EXPECT_FALSE(tx2.send(1));
}

TEST(NotifyTest, KeepsOnePermitAndWakesWaiters) {
  auto runtime = make_runtime();
  Notify notify;
  notify.notify_one();
  notify.notify_one();  // still one permit
  runtime->handle().block_on(notify.notified()).take();
  auto second = runtime->handle().spawn(notify.notified());
  ASSERT_TRUE(eventually([&] { return notify.waiting() == 1; })) << "no permit is left";
  EXPECT_FALSE(second.is_finished());
  notify.notify_one();
  EXPECT_TRUE(runtime->handle().block_on(second.join()).take().ok());
}

TEST(OneShotTest, DeliversOnceAndHandsValuesBackWhenTheReceiverIsGone) {
  auto runtime = make_runtime();
  {
    auto [tx, rx] = oneshot<int>();
    EXPECT_FALSE(std::move(tx).send(5).has_value());
    EXPECT_EQ(runtime->handle().block_on(rx.recv()).take(), std::optional<int>(5));
  }
  {
    auto [tx, rx] = oneshot<int>();
    { auto gone = std::move(tx); }
    EXPECT_EQ(runtime->handle().block_on(rx.recv()).take(), std::nullopt);
  }
  {
    auto [tx, rx] = oneshot<int>();
    { auto gone = std::move(rx); }
    EXPECT_EQ(std::move(tx).send(9), std::optional<int>(9));
  }
  {
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    auto [tx, rx] = oneshot<DropFlag>();
    EXPECT_FALSE(std::move(tx).send(DropFlag{dropped}).has_value());
    EXPECT_FALSE(*dropped);
    { auto gone = std::move(rx); }
    EXPECT_TRUE(*dropped) << "a value left in the channel goes with it";
  }
}

TEST(MutexTest, ServesWaitersInArrivalOrderAndSkipsAbortedOnes) {
  auto runtime = make_runtime();
  Mutex<std::vector<int>> mutex;
  auto first = runtime->handle().block_on(mutex.lock()).take();
  std::vector<JoinHandle<void>> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.push_back(runtime->handle().spawn([](Mutex<std::vector<int>>& mutex, int i) -> Async<void> {
      auto guard = co_await mutex.lock();
      co_await yield_now();  // held across an await
      guard->push_back(i);
    }(mutex, i)));
    ASSERT_TRUE(eventually([&] { return mutex.waiting() == waiters.size(); })) << "waiter " << i << " queued";
  }
  waiters[1].abort();
  ASSERT_TRUE(eventually([&] { return mutex.waiting() == 3; })) << "the aborted waiter left the queue";
  { auto release = std::move(first); }
  for (auto& waiter : waiters) (void)runtime->handle().block_on(waiter.join());
  auto order = runtime->handle().block_on([](Mutex<std::vector<int>>& mutex) -> Async<std::vector<int>> {
    co_return *co_await mutex.lock();
  }(mutex));
  EXPECT_EQ(order.value(), (std::vector<int>{0, 2, 3}));
}

TEST(SelectTest, GivesTheFirstWaitAndEndsTheOthers) {
  auto clock = std::make_shared<ManualClock>();
  auto runtime = make_runtime(clock);
  auto [tx, rx] = unbounded_channel<int>();
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  auto selected = runtime->handle().spawn([](Receiver<int> rx,
                                             std::shared_ptr<std::atomic<bool>> dropped)
                                              -> Async<std::pair<std::size_t, std::optional<int>>> {
    auto loser = [](std::shared_ptr<std::atomic<bool>> dropped) -> Async<void> {
      DropFlag guard{dropped};
      co_await sleep(1h);
    };
    std::size_t first = co_await select(sleep(10s), rx.ready(), loser(dropped));
    co_return std::pair{first, rx.try_recv()};
  }(std::move(rx), dropped));
  while (clock->sleeping() < 2) std::this_thread::yield();
  clock->advance(10s);
  auto [first, message] = runtime->handle().block_on(selected.join()).take().take();
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(message, std::nullopt);
  EXPECT_TRUE(*dropped) << "the losing wait has ended before select returns";
  EXPECT_EQ(clock->sleeping(), 0u);
}

TEST(SelectTest, ReadyWaitLosesNoValue) {
  auto clock = std::make_shared<ManualClock>();
  auto runtime = make_runtime(clock);
  auto [tx, rx] = unbounded_channel<int>();
  ASSERT_TRUE(tx.send(3));
  auto got = runtime->handle().block_on([](Receiver<int> rx) -> Async<std::optional<int>> {
    std::size_t first = co_await select(sleep(1h), rx.ready());
    EXPECT_EQ(first, 1u);
    co_return rx.try_recv();
  }(std::move(rx)));
  EXPECT_EQ(got.value(), std::optional<int>(3));
}

TEST(BlockingTest, RunsJobsOffTheWorkersAndReportsTheirFailures) {
  base::set_panic_hook([](const base::PanicInfo&) {});
  auto runtime = make_runtime();
  auto worker = std::this_thread::get_id();
  auto value = runtime->handle().block_on([](std::thread::id& worker) -> Async<base::Result<int>> {
    auto job = [&] {
      worker = std::this_thread::get_id();
      return 40 + 2;
    };
    co_return co_await spawn_blocking(job);
  }(worker));
  EXPECT_EQ(value->value(), 42);
  EXPECT_NE(worker, std::this_thread::get_id());

  auto failed = runtime->handle().block_on([]() -> Async<base::Result<int>> {
    auto job = []() -> int { throw std::runtime_error("disk on fire"); };
    co_return co_await spawn_blocking(job);
  }());
  EXPECT_EQ(failed->error().to_string(), "blocking task panicked: disk on fire");
  base::set_panic_hook(nullptr);
}

TEST(BlockingTest, ThreadsStartWithWorkUpToTheLimitAndEndWhenIdle) {
  RuntimeOptions options;
  options.blocking_threads = 2;
  options.blocking_keep_alive = 50ms;
  auto runtime = Runtime::create(std::move(options)).take();
  struct Seen {
    std::mutex mutex;
    std::set<pid_t> threads;
    int running = 0;
    int most_at_once = 0;
  } seen;
  std::vector<JoinHandle<void>> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(runtime->handle().spawn([](Seen& seen) -> Async<void> {
      auto job = [&] {
        {
          std::lock_guard lock(seen.mutex);
          seen.threads.insert(gettid());
          seen.most_at_once = std::max(seen.most_at_once, ++seen.running);
        }
        std::this_thread::yield();
        std::lock_guard lock(seen.mutex);
        --seen.running;
      };
      (void)co_await spawn_blocking(job);
    }(seen)));
  }
  for (auto& task : tasks) EXPECT_TRUE(runtime->handle().block_on(task.join()).take().ok());
  ASSERT_FALSE(seen.threads.empty());
  // A thread that idled past its keep-alive on a slow machine is replaced, so more threads may
  // have served in turn; never more than the limit at once.
  EXPECT_LE(seen.most_at_once, 2);
  for (pid_t thread : seen.threads) {
    EXPECT_TRUE(host::shell::testing::eventually(
        [&] { return !std::filesystem::exists(fmt::format("/proc/self/task/{}", thread)); }))
        << "an idle thread ends after the keep-alive";
  }
  auto value = runtime->handle().block_on([]() -> Async<base::Result<int>> {
    co_return co_await spawn_blocking([] { return 7; });
  }());
  EXPECT_EQ(value->value(), 7) << "a new thread starts for later work";
}

TEST(ShutdownTest, StopsTasksAndWaitsForShortBlockingWork) {
  auto runtime = make_runtime();
  auto [tx, rx] = unbounded_channel<int>();
  auto parked_dropped = std::make_shared<std::atomic<bool>>(false);
  auto task = runtime->handle().spawn([](Receiver<int> rx, std::shared_ptr<std::atomic<bool>> flag)
                                          -> Async<void> {
    DropFlag guard{flag};
    co_await rx.recv();
  }(std::move(rx), parked_dropped));
  std::atomic<bool> job_done{false};
  std::latch job_started(1);
  runtime->handle().spawn([](std::atomic<bool>& job_done, std::latch& job_started) -> Async<void> {
    auto job = [&] {
      job_started.count_down();
      std::this_thread::sleep_for(100ms);  // short work the grace waits for
      job_done = true;
    };
    (void)co_await spawn_blocking(job);
  }(job_done, job_started)).detach();
  job_started.wait();

  EXPECT_TRUE(runtime->shutdown(2s));
  EXPECT_TRUE(job_done) << "running blocking work gets its grace";
  EXPECT_TRUE(*parked_dropped);
  EXPECT_TRUE(task.is_finished());
  EXPECT_FALSE(tx.send(1));

  auto late = runtime->handle().spawn([]() -> Async<int> { co_return 1; }());
  EXPECT_TRUE(late.is_finished()) << "a stopped run time takes no more tasks";
}

TEST(ShutdownTest, AbandonsBlockingWorkAfterTheGrace) {
  auto runtime = make_runtime();
  // The job outlives the test when it is abandoned: what it uses is shared with it.
  auto started = std::make_shared<std::latch>(1);
  auto release = std::make_shared<std::latch>(1);
  runtime->handle().spawn([](std::shared_ptr<std::latch> started,
                             std::shared_ptr<std::latch> release) -> Async<void> {
    auto job = [started, release] {
      started->count_down();
      release->wait();
    };
    (void)co_await spawn_blocking(std::move(job));
  }(started, release)).detach();
  started->wait();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(runtime->shutdown(150ms));
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 10s) << "the job, released only afterwards, was waited for";
  release->count_down();
}

TEST(ManualClockTest, SleepsWaitForTheClockOrPassAtOnceWhenAutoAdvancing) {
  auto clock = std::make_shared<ManualClock>();
  auto runtime = make_runtime(clock);
  const Instant start = clock->now();
  auto sleeper = runtime->handle().spawn([]() -> Async<Instant> {
    co_await sleep(5s);
    co_return now();
  }());
  while (clock->sleeping() < 1) std::this_thread::yield();
  clock->advance(4s);
  EXPECT_EQ(clock->sleeping(), 1u) << "an advance wakes the sleeps due before it returns";
  EXPECT_FALSE(sleeper.is_finished());
  clock->advance(1s);
  EXPECT_EQ(runtime->handle().block_on(sleeper.join()).take().value(), start + 5s);

  clock->set_auto_advance(true);
  runtime->handle().block_on([]() -> Async<void> {
    co_await sleep(1s);
    co_await sleep(2s);
  }()).take();
  EXPECT_EQ(clock->now(), start + 8s);
  EXPECT_EQ(clock->sleeps(), (std::vector<Duration>{5s, 1s, 2s}));
}

}  // namespace
}  // namespace kivora::rt
