/*
 * Checks how tasks reach the main thread, the thread pool, the timers and realtime threads, mostly
 * through a headless WindowsPlatform. The main-thread tests queue tasks, take the posted wake
 * messages off this thread's queue and deliver them by hand, so a drain starts only when the test
 * chooses. The platform reads a fake clock, which makes the drain's time budget exact. Work on
 * other threads reports into a locked event list that the test waits on.
 */
#include "framework_windows/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/testing/log_level.h"
#include "framework/platform/main_thread_dispatch.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/runnables.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using brix::Priority;
using testing::runnable_of;

// A clock the test moves by hand.
struct FakeClock {
  // Held by shared pointer because the platform keeps its own copy of the clock: advancing the
  // fixture's FakeClock moves the time the dispatcher reads.
  std::shared_ptr<std::atomic<uint64_t>> millis = std::make_shared<std::atomic<uint64_t>>(1000);
  WindowsDispatcher::Clock clock() const {
    // Splits the milliseconds into whole seconds and leftover nanoseconds: 1004 becomes 1 s and
    // 4,000,000 ns.
    return [m = millis] { return brix::Instant{m->load() / 1000, static_cast<uint32_t>(m->load() % 1000 * 1'000'000)}; };
  }
  void advance(uint64_t ms) const { *millis += ms; }
};

// Collects events from any thread and lets the test wait for a count.
struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;

  void add(std::string event) {
    {
      std::lock_guard lock(mutex);
      seen.push_back(std::move(event));
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    changed.notify_all();
  }
  std::vector<std::string> wait_for(size_t count) {
    std::unique_lock lock(mutex);
    // Gives up after five seconds and still returns what has arrived, so callers must check the
    // size themselves.
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= count; });
    return seen;
  }
  std::vector<std::string> now() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

class BrixWindowsDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window system is chosen before the platform is created, since the platform comes with a
    // window of its own.
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    // Drops log lines left by earlier tests.
    brix::testing::LogCapture::installed().take();
    auto made = WindowsPlatform::create(true, fake.clock());
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }
  void TearDown() override {
    platform.reset();
    // Runs after the platform is gone, so neither its messages nor a test's own stay queued for
    // the next test.
    while (win::peek_message()) {
    }
  }

  // The posted messages waiting in this thread's queue, removed.
  std::vector<win::Message> take_posted() {
    std::vector<win::Message> out;
    while (auto m = win::peek_message(win::QueueClass::posted)) out.push_back(*m);
    return out;
  }
  static size_t count_of(const std::vector<win::Message>& list, uint32_t message) {
    size_t n = 0;
    for (const win::Message& m : list) n += m.message == message;
    return n;
  }
  // Works on messages already removed from the queue. A wake posted while these run therefore
  // stays queued for the next take_posted, which lets a test look at it before delivering it.
  void deliver(const std::vector<win::Message>& list) {
    for (const win::Message& m : list) win::dispatch_message(m);
  }
  std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    // Taking the lines also clears the capture, so tests call this once to discard old lines and
    // again to read the new ones.
    for (auto& line : brix::testing::LogCapture::installed().take()) out.push_back(line.target + ": " + line.message);
    return out;
  }

  // The drain reports a spent budget at debug level, so the level is lowered for that line to be
  // captured.
  base::testing::ScopedLogLevel trace{base::log::Level::Trace};
  FakeClock fake;
  std::unique_ptr<WindowsPlatform> platform;
  Events events;
};

TEST_F(BrixWindowsDispatcherTest, AThousandMainThreadTasksPostOneWakeAndRunInOrder) {
  std::vector<int> ran;
  for (int i = 0; i < 1000; ++i) {
    platform->dispatcher()->dispatch_on_main_thread(runnable_of([&ran, i] { ran.push_back(i); }), Priority::Medium);
  }
  std::vector<win::Message> posted = take_posted();
  ASSERT_EQ(count_of(posted, kRunMainThreadTasks), 1u);
  EXPECT_EQ(posted[0].wparam, platform->validation_number());
  EXPECT_TRUE(ran.empty());
  // The fake clock stands still here, so the budget is never spent and one drain runs all thousand
  // tasks.
  deliver(posted);
  ASSERT_EQ(ran.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ran[i], i);
  // The drain went idle, so the next task wakes the main thread again.
  platform->dispatcher()->dispatch_on_main_thread(runnable_of([] {}), Priority::Medium);
  EXPECT_EQ(count_of(take_posted(), kRunMainThreadTasks), 1u);
}

TEST_F(BrixWindowsDispatcherTest, TheDrainTakesTheHighestLaneThatHoldsWork) {
  std::vector<std::string> ran;
  auto queue = [&](Priority priority, std::string name) {
    platform->dispatcher()->dispatch_on_main_thread(runnable_of([&ran, name] { ran.push_back(name); }), priority);
  };
  queue(Priority::Low, "low1");
  queue(Priority::Medium, "medium1");
  queue(Priority::High, "high1");
  queue(Priority::Low, "low2");
  queue(Priority::High, "high2");
  queue(Priority::Medium, "medium2");
  deliver(take_posted());
  // This strict order holds for two tasks a lane. Lanes are picked with a seeded generator, and
  // the next test shows longer queues mixing them, so do not read it as a general rule.
  EXPECT_EQ(ran, (std::vector<std::string>{"high1", "high2", "medium1", "medium2", "low1", "low2"}));
}

TEST_F(BrixWindowsDispatcherTest, WithinOneDrainALowerLaneGetsItsShareBeforeTheHigherLaneIsEmpty) {
  std::vector<std::string> ran;
  auto queue_both_lanes = [&] {
    for (int i = 0; i < 10; ++i) {
      for (auto [priority, name] : {std::pair{Priority::High, "high"}, std::pair{Priority::Medium, "medium"}}) {
        platform->dispatcher()->dispatch_on_main_thread(
            runnable_of([&ran, label = name + std::to_string(i)] { ran.push_back(label); }), priority);
      }
    }
  };
  queue_both_lanes();
  deliver(take_posted());
  ASSERT_EQ(ran.size(), 20u);
  const auto first_medium = std::find(ran.begin(), ran.end(), "medium0");
  const auto last_high = std::find(ran.begin(), ran.end(), "high9");
  // Compares positions in the run order: at least one medium task ran while a high one was still
  // waiting.
  EXPECT_LT(first_medium, last_high);
  std::vector<std::string> highs;
  std::copy_if(ran.begin(), ran.end(), std::back_inserter(highs), [](const std::string& n) { return n[0] == 'h'; });
  // Sorting by text matches queue order only because the numbers have one digit; with more than
  // ten tasks, "high10" would sort before "high2".
  EXPECT_TRUE(std::is_sorted(highs.begin(), highs.end())) << "each lane keeps its order";

  // Every drain starts its generator from the same seed, so the same queue runs the same way.
  const std::vector<std::string> first_drain = std::exchange(ran, {});
  // The exchange above emptied `ran`, so the second drain is recorded from the start.
  queue_both_lanes();
  deliver(take_posted());
  EXPECT_EQ(ran, first_drain);
}

TEST_F(BrixWindowsDispatcherTest, ADrainOverItsBudgetLetsPaintThroughAndContinuesOnANewWake) {
  auto recorder = std::make_shared<win::testing::Recorder>();
  auto window = win::create_window({.class_name = win::testing::recording_class(recorder),
                                    .style = win::style::visible,
                                    .bounds = {0, 0, 50, 50}});
  ASSERT_TRUE(window.ok());
  while (auto m = win::peek_message()) win::dispatch_message(*m);
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) {
    platform->dispatcher()->dispatch_on_main_thread(runnable_of([&, i] {
                                                      ran.push_back(i);
                                                      // The first task leaves a paint pending, so there is
                                                      // one to let through when the budget runs out.
                                                      if (i == 0) {
                                                        ASSERT_TRUE(win::invalidate(*window).ok());
                                                      }
                                                      // Time moves only here, so the result does not
                                                      // depend on the machine. The budget ends above 9 ms:
                                                      // after the second task 8 > 9 is false, after the
                                                      // third 12 > 9 is true.
                                                      fake.advance(4);
                                                    }),
                                                    Priority::Medium);
  }
  // Forgets the paints and log lines of the setup, so those found below belong to this drain.
  recorder->seen.clear();
  log_lines();
  deliver(take_posted());
  // 4, 8 and then 12 ms: the budget is spent after the third task.
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  // The test dispatches only posted messages in this step, so the paint was passed on by the drain
  // itself.
  EXPECT_EQ(recorder->count(win::msg::paint), 1u);
  std::vector<std::string> lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "brix_windows::platform: foreground task timeout reached"),
            lines.end());
  std::vector<win::Message> again = take_posted();
  ASSERT_EQ(count_of(again, kRunMainThreadTasks), 1u);
  // The second drain measures from a new start, and the two remaining tasks use just 8 ms, so it
  // finishes them.
  deliver(again);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  (void)win::destroy_window(*window);
}

TEST_F(BrixWindowsDispatcherTest, AWakeWithAnotherValidationNumberRunsNothing) {
  bool ran = false;
  platform->dispatcher()->dispatch_on_main_thread(runnable_of([&] { ran = true; }), Priority::Medium);
  // Throws the real wake away, which leaves the mismatched message below as the only one that
  // could run the task.
  take_posted();
  log_lines();
  win::dispatch_message({.window = platform->platform_window(),
                         .message = kRunMainThreadTasks,
                         .wparam = platform->validation_number() + 1});
  EXPECT_FALSE(ran);
  // The number in the text is the message, kRunMainThreadTasks: 0x400 + 3 is 1024 + 3 = 1027.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "brix_windows::fast::app_borrow: Wrong validation number while processing message: 1027"}));
}

TEST_F(BrixWindowsDispatcherTest, AFailedWakePostLeavesTheNextDispatchFreeToPostAgain) {
  auto [sender, receiver] = brix::MainThreadQueue::create();
  int posts = 0;
  bool post_works = false;
  // Uses the queue's dispatch directly, with a wake function whose success the test controls.
  brix::MainThreadDispatch dispatch(std::move(sender), [&] {
    ++posts;
    return post_works;
  });
  dispatch.dispatch(runnable_of([] {}), Priority::Medium);
  post_works = true;
  dispatch.dispatch(runnable_of([] {}), Priority::Medium);
  dispatch.dispatch(runnable_of([] {}), Priority::Medium);
  // The first post fails, the second succeeds, and the third task relies on the wake already
  // posted. Had the failure counted as a pending wake, there would be one post and nothing to
  // start a drain.
  EXPECT_EQ(posts, 2);
}

TEST_F(BrixWindowsDispatcherTest, BackgroundDelayedAndRealtimeWorkRunOffTheMainThread) {
  auto main = std::this_thread::get_id();
  auto dispatcher = platform->dispatcher();
  EXPECT_TRUE(dispatcher->is_main_thread());
  // The longer delay is armed first, so "soon" before "late" shows that the delay decides the
  // order and not the order of the calls.
  dispatcher->dispatch_after(std::chrono::milliseconds(60), runnable_of([&] { events.add("late"); }));
  dispatcher->dispatch_after(std::chrono::milliseconds(1), runnable_of([&] { events.add("soon"); }));
  dispatcher->dispatch(runnable_of([&] {
                         // A task on the wrong thread records "main", so the search for "pool"
                         // below fails.
                         events.add(std::this_thread::get_id() != main && !dispatcher->is_main_thread() ? "pool"
                                                                                                         : "main");
                       }),
                       Priority::Low);
  dispatcher->spawn_realtime([&] { events.add(std::this_thread::get_id() != main ? "realtime" : "main"); });
  std::vector<std::string> seen = events.wait_for(4);
  ASSERT_EQ(seen.size(), 4u);
  // Only the two timers have an order to keep: the pool and the realtime thread may start after the
  // 60 ms timer fires on a loaded machine.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "late"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "pool"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "realtime"), seen.end());
  EXPECT_LT(std::find(seen.begin(), seen.end(), "soon"), std::find(seen.begin(), seen.end(), "late"));
}

TEST_F(BrixWindowsDispatcherTest, RealtimeAudioIsNeverDispatched) {
  // The fatal call ends the process, so the statement runs in a child process and its error output
  // is matched against the text.
  EXPECT_DEATH(platform->dispatcher()->dispatch(runnable_of([] {}), Priority::RealtimeAudio),
               "RealtimeAudio priority should use spawn_realtime, not dispatch");
}

}  // namespace
}  // namespace brix_windows
