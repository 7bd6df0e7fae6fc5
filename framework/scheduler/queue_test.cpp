/*
 * Checks the main-thread queue and the wake handling built on it, with tasks that append an id to
 * a shared log so that run order compares as a plain list. Queue tests drive both ends directly on
 * one thread, and move an end into an inner block to end it at a known point. Dispatch tests count
 * wake posts, through a fixture or through the test dispatcher. The fixed seed makes the weighted
 * choice repeatable, so a test can expect one exact order.
 */
#include "framework/scheduler/queue.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/main_thread_dispatch.h"
#include "framework/platform/test_dispatcher.h"
#include "framework/scheduler/executor.h"
#include "framework/testing/death_regex.h"
#include "framework/testing/drop_marker.h"

namespace brix {
namespace {

using RunOrder = std::shared_ptr<std::vector<int>>;

// A runnable that appends its id to the log when it runs.
Runnable logging_runnable(RunOrder log, int id) {
  // An empty schedule function is enough, because the poll is ready at once and the tests queue or
  // run the runnable themselves.
  auto [runnable, handle] = spawn_task(
      poll_fn([log, id](const Waker&) {
        log->push_back(id);
        return Poll<Unit>(Unit{});
      }),
      [](Runnable) {}, SpawnMetadata{base::SourceLocation::current(), Instant{}});
  // Detached because dropping the handle would close the task, and its runnable would then not
  // reach the poll.
  std::move(handle).detach();
  return std::move(runnable);
}

// Takes and runs everything queued, the way the platform's consumer chooses.
void drain(MainThreadReceiver& receiver) {
  for (;;) {
    LockedLanes lanes = receiver.lock_lanes();
    // Ends on Empty and on Disconnected alike.
    if (lanes.status() != LaneStatus::Locked) return;
    std::move(lanes).take_weighted().run();
  }
}

TEST(MainThreadQueueTest, LanesKeepTheirOrderAndTheHighestLaneGoesFirst) {
  auto log = std::make_shared<std::vector<int>>();
  auto [sender, receiver] = MainThreadQueue::create();
  EXPECT_FALSE(sender.send(Priority::Low, logging_runnable(log, 4)));
  EXPECT_FALSE(sender.send(Priority::Medium, logging_runnable(log, 2)));
  EXPECT_FALSE(sender.send(Priority::Medium, logging_runnable(log, 3)));
  EXPECT_FALSE(sender.send(Priority::High, logging_runnable(log, 1)));
  {
    // Scoped so that the lock is released before the loop below locks the same mutex again.
    LockedLanes lanes = receiver.lock_lanes();
    ASSERT_EQ(lanes.status(), LaneStatus::Locked);
    EXPECT_TRUE(lanes.holds(Priority::High));
    EXPECT_TRUE(lanes.holds(Priority::Low));
  }
  // Fresh generators draw about 0.325 of the range first, below every first probability.
  for (;;) {
    // Each round clones anew, so its choice starts from the first draw: that passes 60/100 for
    // high, then 30/40 for each medium, and low is taken without a draw. The original receiver
    // stays alive, so a clone going away does not empty the lanes.
    MainThreadReceiver fresh = receiver.clone();
    LockedLanes lanes = fresh.lock_lanes();
    if (lanes.status() != LaneStatus::Locked) break;
    std::move(lanes).take_weighted().run();
  }
  EXPECT_EQ(*log, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainThreadQueueTest, SendWithoutReceiverHandsTheRunnableBack) {
  auto log = std::make_shared<std::vector<int>>();
  auto [sender, receiver] = MainThreadQueue::create();
  { MainThreadReceiver gone = std::move(receiver); }
  // The block above ended the only receiver, so send finds a count of zero.
  std::optional<Runnable> refused = sender.send(Priority::Medium, logging_runnable(log, 1));
  ASSERT_TRUE(refused);
  std::move(*refused).run();
  EXPECT_EQ(*log, std::vector<int>{1}) << "the runnable came back intact";
}

TEST(MainThreadQueueTest, QueuedWorkOutlivesTheLastSenderThenTheQueueDisconnects) {
  auto log = std::make_shared<std::vector<int>>();
  auto [sender, receiver] = MainThreadQueue::create();
  // A sender still exists, so a queue without work reads as Empty.
  EXPECT_EQ(receiver.lock_lanes().status(), LaneStatus::Empty);
  EXPECT_FALSE(sender.send(Priority::Low, logging_runnable(log, 1)));
  { MainThreadSender gone = std::move(sender); }
  drain(receiver);
  EXPECT_EQ(*log, std::vector<int>{1});
  EXPECT_EQ(receiver.lock_lanes().status(), LaneStatus::Disconnected);
}

TEST(MainThreadQueueTest, LastReceiverDropsWhatIsStillQueued) {
  bool dropped = false;
  auto [sender, receiver] = MainThreadQueue::create();
  auto [runnable, handle] = spawn_task(
      testing::DropMarker(&dropped, true), [](Runnable) {}, SpawnMetadata{});
  // The handle lives to the end of the test, so the drop comes from the receiver's end and not
  // from a closed task.
  EXPECT_FALSE(sender.send(Priority::Medium, std::move(runnable)));
  { MainThreadReceiver gone = std::move(receiver); }
  EXPECT_TRUE(dropped) << "the task was cancelled, not left in a queue nobody reads";
}

TEST(MainThreadQueueTest, EveryReceiverCopyStartsItsGeneratorFromSeedZero) {
  auto [sender, receiver] = MainThreadQueue::create();
  EXPECT_EQ(receiver.rng().state(), (std::array<uint64_t, 4>{0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL,
                                                             0x06c45d188009454fULL, 0xf88bb8a8724c81ecULL}));
  // Pins the exact draws, so a change in the seeding or in the generator's step shows up here.
  EXPECT_EQ(receiver.rng().next(), 0x53175d61490b23dfULL);
  EXPECT_EQ(receiver.rng().next(), 0x61da6f3dc380d507ULL);
  // Cloned after two draws: the copy starts again at the first one instead of going on with the
  // third.
  MainThreadReceiver copy = receiver.clone();
  EXPECT_EQ(copy.rng().next(), 0x53175d61490b23dfULL);
}

TEST(MainThreadQueueDeathTest, RealtimeAudioIsNeverQueued) {
  auto log = std::make_shared<std::vector<int>>();
  auto [sender, receiver] = MainThreadQueue::create();
  // The receiver must still be alive: send checks for receivers first and would otherwise hand the
  // runnable back instead of ending the program.
  EXPECT_DEATH((void)sender.send(Priority::RealtimeAudio, logging_runnable(log, 1)),
               testing::literally("internal error: entered unreachable code: Realtime audio priority runs on a "
                                  "dedicated thread and is never queued"));
}

// A dispatch over a fresh queue whose wake posts are counted.
struct DispatchFixture {
  RunOrder log = std::make_shared<std::vector<int>>();
  std::pair<MainThreadSender, MainThreadReceiver> queue = MainThreadQueue::create();
  int posts = 0;
  // Must stay below queue, since members are initialised in declaration order and this one moves
  // the sender out of it. The callback captures this, so the fixture cannot be moved once built.
  MainThreadDispatch dispatch{std::move(queue.first), [this] {
                                ++posts;
                                return true;
                              }};
  MainThreadReceiver& receiver = queue.second;

  void send(std::initializer_list<int> ids) {
    for (int id : ids) dispatch.dispatch(logging_runnable(log, id), Priority::Medium);
  }
};

TEST(MainThreadDispatchTest, OneWakeIsOutstandingAtATime) {
  DispatchFixture f;
  f.send({1, 2});
  EXPECT_EQ(f.posts, 1) << "the second send found the wake outstanding";

  // The predicate says when to stop; false throughout lets the drain go on until the lanes are
  // empty.
  EXPECT_EQ(f.dispatch.drain(f.receiver, [] { return false; }), MainThreadDispatch::DrainEnd::Idle);
  EXPECT_EQ(*f.log, (std::vector<int>{1, 2}));
  f.send({3});
  EXPECT_EQ(f.posts, 2) << "an idle drain cleared the flag";
}

TEST(MainThreadDispatchTest, DrainOutOfBudgetRepostsAndLeavesTheRestQueued) {
  DispatchFixture f;
  f.send({1, 2, 3});
  int budget = 1;
  // The test gives false at budget 1 and true at 0, so one runnable runs and the next check stops
  // the drain.
  EXPECT_EQ(f.dispatch.drain(f.receiver, [&] { return budget-- <= 0; }), MainThreadDispatch::DrainEnd::Budget);
  EXPECT_EQ(*f.log, std::vector<int>{1});
  f.dispatch.repost();
  // One post came from the first send, and stopping early and reposting adds one more.
  EXPECT_EQ(f.posts, 2);
  f.dispatch.drain(f.receiver, [] { return false; });
  EXPECT_EQ(*f.log, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadDispatchTest, ForegroundTasksSpawnedTogetherShareOneWake) {
  auto dispatcher = std::make_shared<TestDispatcher>();
  ForegroundExecutor foreground(dispatcher);
  auto log = std::make_shared<std::vector<int>>();
  for (int id : {1, 2, 3}) {
    foreground
        .spawn(poll_fn([log, id](const Waker&) {
          log->push_back(id);
          return Poll<Unit>(Unit{});
        }))
        .detach();
  }
  // Checked before anything runs: three runnables are queued behind a single wake.
  EXPECT_EQ(dispatcher->posted_wakes(), 1u);
  dispatcher->run_until_parked();
  EXPECT_EQ(*log, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace brix
