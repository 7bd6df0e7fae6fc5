#include "framework/scheduler/executor.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/test_dispatcher.h"
#include "framework/scheduler/async.h"
#include "framework/scheduler/platform_scheduler.h"
#include "framework/scheduler/signal.h"

namespace brix {
namespace {

using namespace std::chrono_literals;
using Log = std::shared_ptr<std::vector<std::string>>;

struct Env {
  std::shared_ptr<TestDispatcher> dispatcher = std::make_shared<TestDispatcher>();
  ForegroundExecutor foreground{dispatcher};
  BackgroundExecutor background{dispatcher};
};

// Appends to the log when the coroutine frame that holds it is destroyed.
struct OnDrop {
  Log log;
  std::string line;
  ~OnDrop() { log->push_back(line); }
};

Async<int> doubled_in_background(BackgroundExecutor background) {
  int value = co_await background.spawn(poll_fn([](const Waker&) { return Poll<int>(21); }));
  co_return value * 2;
}

TEST(ExecutorTest, ForegroundCoroutineAwaitsBackgroundWork) {
  Env env;
  Task<int> task = env.foreground.spawn(doubled_in_background(env.background));
  EXPECT_FALSE(task.poll(Waker::noop())) << "nothing runs until the dispatcher does";
  env.dispatcher->run_until_parked();
  EXPECT_EQ(task.poll(Waker::noop()), 42);
}

Async<void> wait_for(SignalReceiver signal, Log log, std::string name) {
  OnDrop drop{log, name + " dropped"};
  co_await signal;
  log->push_back(name + " finished");
}

TEST(ExecutorTest, DroppedTaskIsCancelledAndDetachedTaskRunsOn) {
  Env env;
  auto log = std::make_shared<std::vector<std::string>>();
  auto [cancel_sender, cancel_signal] = completion_signal();
  auto [detach_sender, detach_signal] = completion_signal();
  std::optional<Task<void>> cancelled = env.foreground.spawn(wait_for(std::move(cancel_signal), log, "cancelled"));
  Task<void> detached = env.foreground.spawn(wait_for(std::move(detach_signal), log, "detached"));
  env.dispatcher->run_until_parked();
  EXPECT_TRUE(log->empty());

  cancelled.reset();
  std::move(detached).detach();
  env.dispatcher->run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"cancelled dropped"}));

  cancel_sender.signal();
  detach_sender.signal();
  env.dispatcher->run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"cancelled dropped", "detached finished", "detached dropped"}));
}

Async<void> note_thread(SignalReceiver signal, std::shared_ptr<TestDispatcher> dispatcher, Log log) {
  co_await signal;
  log->push_back(dispatcher->is_main_thread() ? "main" : "elsewhere");
}

TEST(ExecutorTest, ForegroundTaskWokenFromAnotherThreadRunsOnTheMainThread) {
  Env env;
  auto log = std::make_shared<std::vector<std::string>>();
  auto [sender, signal] = completion_signal();
  Task<void> task = env.foreground.spawn(note_thread(std::move(signal), env.dispatcher, log));
  env.dispatcher->run_until_parked();
  size_t wakes = env.dispatcher->posted_wakes();

  std::thread([s = std::move(sender)]() mutable { s.signal(); }).join();
  EXPECT_EQ(env.dispatcher->posted_wakes(), wakes + 1) << "the wake only queued the task and woke the main thread";
  EXPECT_TRUE(log->empty());
  env.dispatcher->run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"main"}));
}

Async<void> after_timer(BackgroundExecutor background, Duration delay, Log log, std::string name) {
  co_await background.timer(delay);
  log->push_back(name);
}

TEST(ExecutorTest, TimersFireInDueOrderAsTheFakeClockAdvances) {
  Env env;
  auto log = std::make_shared<std::vector<std::string>>();
  std::vector<Task<void>> tasks;
  for (auto [delay, name] :
       {std::pair{30ms, "30"}, std::pair{10ms, "10"}, std::pair{20ms, "20"}, std::pair{10ms, "10b"}}) {
    tasks.push_back(env.foreground.spawn(after_timer(env.background, delay, log, name)));
  }
  env.dispatcher->run_until_parked();
  EXPECT_TRUE(log->empty());
  env.dispatcher->advance_clock(15ms);
  env.dispatcher->run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"10", "10b"}));
  env.dispatcher->advance_clock(15ms);
  env.dispatcher->run_until_parked();
  EXPECT_EQ(*log, (std::vector<std::string>{"10", "10b", "20", "30"}));
}

TEST(ExecutorTest, ZeroTimerIsReadyAtOnceAndSchedulesNothing) {
  Env env;
  Task<void> timer = env.background.timer(0ms);
  EXPECT_TRUE(timer.poll(Waker::noop()));
  EXPECT_FALSE(env.dispatcher->run_until_parked());
}

Async<void> hold_until(SignalReceiver signal, Log log) {
  OnDrop drop{log, "dropped"};
  co_await signal;
  log->push_back("finished");
}

TEST(ExecutorTest, TaskWokenAfterItsSchedulerIsGoneIsDroppedUnfinished) {
  auto dispatcher = std::make_shared<TestDispatcher>();
  auto log = std::make_shared<std::vector<std::string>>();
  auto [sender, signal] = completion_signal();
  {
    BackgroundExecutor background(dispatcher);
    background.spawn(hold_until(std::move(signal), log)).detach();
    dispatcher->run_until_parked();
  }
  sender.signal();
  EXPECT_EQ(*log, (std::vector<std::string>{"dropped"}));
  EXPECT_FALSE(dispatcher->run_until_parked());
}

struct Never {
  using Output = int;
  Poll<int> poll(const Waker&) { return std::nullopt; }
};

TEST(ExecutorTest, BlockWithTimeoutReturnsTheOutputOrThePendingFuture) {
  Env env;
  BlockResult<int> ready = env.foreground.block_with_timeout(1s, poll_fn([](const Waker&) { return Poll<int>(7); }));
  ASSERT_EQ(ready.index(), 0u);
  EXPECT_EQ(std::get<0>(ready), 7);

  BlockResult<int> background =
      env.foreground.block_with_timeout(1s, env.background.spawn(poll_fn([](const Waker&) { return Poll<int>(8); })));
  ASSERT_EQ(background.index(), 0u) << "background work runs while the main thread waits";
  EXPECT_EQ(std::get<0>(background), 8);

  BlockResult<Unit> timer = env.foreground.block_with_timeout(100ms, env.background.timer(50ms));
  EXPECT_EQ(timer.index(), 0u) << "a timer due within the timeout completes the wait";

  auto [sender, signal] = completion_signal();
  Instant before = env.dispatcher->now();
  BlockResult<Unit> pending = env.foreground.block_with_timeout(200ms, std::move(signal));
  ASSERT_EQ(pending.index(), 1u);
  EXPECT_EQ(env.dispatcher->now().saturating_duration_since(before), Duration(200ms));
  sender.signal();
  EXPECT_TRUE(std::get<1>(pending).poll(Waker::noop())) << "the future goes on from where it stopped";
}

TEST(ExecutorDeathTest, BlockWithATimeoutPastTheEndOfTimeEndsTheProgram) {
  EXPECT_DEATH(
      {
        Env env;
        env.dispatcher->advance_clock(1s);
        (void)env.foreground.block_with_timeout(Duration::max(), Never{});
      },
      "overflow when adding duration to instant");
}

TEST(ExecutorTest, SessionIdsStartAtZeroAndWrap) {
  auto dispatcher = std::make_shared<TestDispatcher>();
  EXPECT_EQ(ForegroundExecutor(dispatcher).session_id(), SessionId{0});
  PlatformScheduler scheduler(dispatcher);
  EXPECT_EQ(scheduler.next_session_id(), SessionId{0});
  for (int i = 1; i < 65536; ++i) scheduler.next_session_id();
  EXPECT_EQ(scheduler.next_session_id(), SessionId{0});
  EXPECT_EQ(fmt::format("{}", SessionId{3}), "SessionId(3)");
}

// Signals the promise when the thread that touched it ends.
struct ThreadEnd {
  std::promise<void>* ended = nullptr;
  ~ThreadEnd() {
    if (ended) ended->set_value();
  }
};
thread_local ThreadEnd thread_end;

Async<std::thread::id> local_thread_id() { co_return std::this_thread::get_id(); }

Async<AnyBox> on_dedicated_thread(ForegroundExecutor executor) {
  std::thread::id id = co_await executor.spawn(local_thread_id());
  co_return AnyBox::make<std::thread::id>(id);
}

template <class F>
typename F::Output block_on(F& future) {
  Parker parker;
  for (;;) {
    if (auto output = future.poll(parker.waker())) return std::move(*output);
    parker.park();
  }
}

TEST(ExecutorTest, DedicatedThreadRunsItsWorkAndEndsWhenNothingIsLeft) {
  for (bool keep_receiver : {true, false}) {
    auto dispatcher = std::make_shared<TestDispatcher>();
    auto scheduler = std::make_shared<PlatformScheduler>(dispatcher);
    std::promise<void> ended;
    std::future<void> thread_ended = ended.get_future();
    Task<AnyBox> boxed = scheduler->spawn_dedicated([&](ForegroundExecutor executor) {
      thread_end.ended = &ended;  // this runs on the dedicated thread
      return BoxFuture<AnyBox>(on_dedicated_thread(std::move(executor)));
    });
    if (keep_receiver) {
      Task<std::thread::id> task = Task<std::thread::id>::erased(std::move(boxed));
      std::thread::id id = block_on(task);
      EXPECT_NE(id, std::this_thread::get_id()) << "the local task ran on the dedicated thread";
    } else {
      // Dropped before or after the delivery: either way the delivered task is cancelled.
      { Task<AnyBox> dropped = std::move(boxed); }
    }
    EXPECT_EQ(thread_ended.wait_for(10s), std::future_status::ready) << keep_receiver;
  }
}

}  // namespace
}  // namespace brix
