/*
 * Checks the ways a task can end: completed, cancelled, detached, failed, or delivered through a
 * rendezvous. Spawned tasks are driven by hand: their runnables wait in a Queue until the test
 * runs or drops them, so the state between a wake and the next run can be examined. A Gate serves
 * as the work, opened through its SignalSender, and its GateState outlives it to tell finishing
 * from merely being dropped. The last tests move a LocalTask to a second thread to check its
 * thread binding.
 */
#include "framework/scheduler/task.h"

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/scheduler/local_task.h"
#include "framework/scheduler/signal.h"
#include "framework/testing/death_regex.h"
#include "framework/testing/drop_marker.h"
#include "framework/testing/log_capture.h"

namespace brix {
namespace {

using testing::literally;

// A schedule function that collects runnables for the test to run or drop.
struct Queue {
  std::vector<Runnable> runnables;
  // The returned function keeps a pointer to this Queue, so the Queue must stay in place and
  // outlive the tasks. Tests declare it first: a task dropped at the end of a test may still push
  // a runnable.
  auto schedule() {
    return [this](Runnable runnable) { runnables.push_back(std::move(runnable)); };
  }
  // Runs everything queued, including what the runs queue.
  void run_all() {
    while (!runnables.empty()) {
      // Moved out and erased before it runs, because the run may push to the same vector and
      // reallocate it.
      Runnable next = std::move(runnables.front());
      runnables.erase(runnables.begin());
      std::move(next).run();
    }
  }
};

// What became of a Gate.
struct GateState {
  bool finished = false;
  bool dropped = false;
};

// A future that is ready once its signal fires, and tells what became of it.
struct Gate {
  using Output = int;
  SignalReceiver signal;
  std::shared_ptr<GateState> state;
  int value;
  Gate(SignalReceiver s, std::shared_ptr<GateState> st, int v) : signal(std::move(s)), state(std::move(st)), value(v) {}
  // Moving empties other.state, so the moved-from Gate's destructor doesn't report a drop while
  // the future is on its way into the task cell.
  Gate(Gate&& other) noexcept : signal(std::move(other.signal)), state(std::move(other.state)), value(other.value) {}
  ~Gate() {
    if (state) state->dropped = true;
  }
  Poll<int> poll(const Waker& waker) {
    if (!signal.poll(waker)) return std::nullopt;
    state->finished = true;
    return value;
  }
};

// Counts the wakes it receives.
struct WakeCounter {
  std::atomic<int> wakes{0};
  void wake() { ++wakes; }
};

SpawnMetadata here(base::SourceLocation location = base::SourceLocation::current()) { return {location, Instant{}}; }

struct Spawned {
  Task<int> task;
  SignalSender open;
  std::shared_ptr<GateState> gate;
};

// The first runnable is only queued, so the Gate isn't polled until the test runs the queue.
Spawned spawn_gate(Queue& queue, int value) {
  auto [sender, receiver] = completion_signal();
  auto gate = std::make_shared<GateState>();
  auto [runnable, handle] = spawn_task(Gate(std::move(receiver), gate, value), queue.schedule(), here());
  std::move(runnable).schedule();
  return {Task<int>(std::move(handle)), std::move(sender), gate};
}

TEST(TaskTest, SpawnedTaskYieldsItsOutputAfterItsWake) {
  Queue queue;
  Spawned spawned = spawn_gate(queue, 42);
  auto counter = std::make_shared<WakeCounter>();
  Waker waker = Waker::from_shared(counter);

  // This run finds the signal unfired and leaves the task's waker with it. It also empties the
  // queue, so the one runnable counted below must come from the signal.
  queue.run_all();
  EXPECT_FALSE(spawned.task.poll(waker));
  spawned.open.signal();
  EXPECT_EQ(queue.runnables.size(), 1u) << "the wake scheduled the task";
  queue.run_all();
  EXPECT_EQ(counter->wakes.load(), 1) << "completion woke the awaiter";
  EXPECT_EQ(spawned.task.poll(waker), 42);
  // The future and its output share storage in the cell, so completion had to destroy the Gate
  // before storing 42.
  EXPECT_TRUE(spawned.gate->dropped);
}

TEST(TaskTest, DroppingAPendingTaskClosesItAndTheNextRunDropsTheFuture) {
  Queue queue;
  Spawned spawned = spawn_gate(queue, 1);
  // Leaves the task idle, neither scheduled nor running; only then does dropping the handle queue
  // an extra runnable.
  queue.run_all();
  { Task<int> cancelled = std::move(spawned.task); }
  EXPECT_FALSE(spawned.gate->dropped) << "the future is dropped by whoever runs the runnable";
  ASSERT_EQ(queue.runnables.size(), 1u) << "an idle task is scheduled once more";
  // The run sees the closed flag and drops the Gate without polling it.
  queue.run_all();
  EXPECT_TRUE(spawned.gate->dropped);
}

TEST(TaskTest, DroppingAnUnrunRunnableCancelsTheTask) {
  Queue queue;
  Spawned spawned = spawn_gate(queue, 1);
  // Each runnable destroyed unrun closes its task and drops the future right here, although the
  // handle is still held.
  queue.runnables.clear();
  EXPECT_TRUE(spawned.gate->dropped);
}

TEST(TaskTest, DetachedTaskRunsToItsEndAndACompletedOnesOutputIsDroppedAtOnce) {
  Queue queue;
  Spawned spawned = spawn_gate(queue, 5);
  std::move(spawned.task).detach();
  // Fired before the first poll, so a single run is enough to complete the Gate.
  spawned.open.signal();
  queue.run_all();
  EXPECT_TRUE(spawned.gate->dropped) << "it completed with nobody waiting";

  auto output_dropped = std::make_shared<bool>(false);
  struct Output {
    std::shared_ptr<bool> dropped;
    ~Output() {
      // Null in a moved-from Output, so only the object that holds the value last reports its end.
      if (dropped) *dropped = true;
    }
    Output(std::shared_ptr<bool> d) : dropped(std::move(d)) {}
    Output(Output&& other) noexcept : dropped(std::move(other.dropped)) {}
  };
  auto [runnable, handle] = spawn_task(poll_fn([&](const Waker&) { return Poll<Output>(Output(output_dropped)); }),
                                       queue.schedule(), here());
  // Run directly, without the queue. The handle still exists, so the output stays in the cell
  // until the detach below.
  std::move(runnable).run();
  EXPECT_FALSE(*output_dropped);
  std::move(handle).detach();
  EXPECT_TRUE(*output_dropped);
}

TEST(TaskTest, FailingFutureLeavesThroughTheRunAndClosesTheTask) {
  Queue queue;
  auto [runnable, handle] =
      spawn_task(poll_fn([](const Waker&) -> Poll<int> { throw std::runtime_error("boom"); }), queue.schedule(), here());
  EXPECT_THROW(std::move(runnable).run(), std::runtime_error);
  Task<int> task(std::move(handle));
  // The failed run left the task closed with no runnable to come, so a poll ends the program
  // instead of staying pending forever.
  EXPECT_DEATH(task.poll(Waker::noop()), "Task polled after completion");
}

TEST(TaskTest, ReadyTaskYieldsItsValueOnce) {
  Task<int> task = Task<int>::ready(3);
  EXPECT_EQ(task.poll(Waker::noop()), 3);
  // The first poll moved the 3 out and left the value empty, which the second poll treats as a
  // broken contract.
  EXPECT_DEATH(task.poll(Waker::noop()), "Task polled after completion");
}

TEST(TaskTest, ErasedTaskOpensItsBoxOrEndsTheProgramOnAnotherType) {
  Task<int> good = Task<int>::erased(Task<AnyBox>::ready(AnyBox::make<int>(9)));
  EXPECT_EQ(good.poll(Waker::noop()), 9);
  // The box holds a double while the outer task asks it for an int.
  Task<int> bad = Task<int>::erased(Task<AnyBox>::ready(AnyBox::make<double>(1.5)));
  EXPECT_DEATH(bad.poll(Waker::noop()), literally("Task::poll: downcast type mismatch"));
}

TEST(RendezvousTaskTest, ReceiverPolledBeforeDeliveryIsWokenByItAndTakesTheTaskInOnePoll) {
  auto [task, delivery] = Task<int>::rendezvous();
  auto counter = std::make_shared<WakeCounter>();
  Waker waker = Waker::from_shared(counter);
  EXPECT_FALSE(task.poll(waker));
  EXPECT_FALSE(task.poll(waker)) << "a second poll replaces the stored waker";
  std::move(delivery).deliver(Task<int>::ready(11));
  // Two polls but one wake: the cell has room for one waker.
  EXPECT_EQ(counter->wakes.load(), 1);
  EXPECT_EQ(task.poll(waker), 11);
}

TEST(RendezvousTaskTest, DeliveredRendezvousIsFollowedInTheSamePoll) {
  auto [outer, outer_delivery] = Task<int>::rendezvous();
  auto [inner, inner_delivery] = Task<int>::rendezvous();
  std::move(inner_delivery).deliver(Task<int>::ready(4));
  std::move(outer_delivery).deliver(std::move(inner));
  // One poll goes round the loop three times: the outer cell yields the inner rendezvous, the
  // inner cell yields the ready task, and that yields 4.
  EXPECT_EQ(outer.poll(Waker::noop()), 4);
}

TEST(RendezvousTaskTest, ReceiverDroppedOrDetachedDecidesTheFateOfTheDeliveredTask) {
  struct Case {
    const char* name;
    bool detach;           // detach the receiver instead of dropping it
    bool before_delivery;  // let the receiver go before the delivery
  };
  for (Case c : {Case{"dropped before", false, true}, Case{"dropped after", false, false},
                 Case{"detached before", true, true}, Case{"detached after", true, false}}) {
    Queue queue;
    Spawned spawned = spawn_gate(queue, 1);
    // Polls the Gate once, so in all four cases the task is idle and waiting on its signal.
    queue.run_all();
    auto counter = std::make_shared<WakeCounter>();
    auto [task, delivery] = Task<int>::rendezvous();
    std::optional<Task<int>> receiver(std::move(task));
    auto let_go = [&] {
      if (c.detach) std::move(*receiver).detach();
      // After a detach the receiver has already given up its cell, so destroying it does nothing
      // more.
      receiver.reset();
    };
    if (c.before_delivery) {
      EXPECT_FALSE(receiver->poll(Waker::from_shared(counter)));
      let_go();
    }
    std::move(delivery).deliver(std::move(spawned.task));
    if (!c.before_delivery) let_go();
    // Only the two "before" cases stored a waker; in the others the receiver was never polled.
    EXPECT_EQ(counter->wakes.load(), 0) << c.name << ": a stored waker is dropped unwoken";

    spawned.open.signal();
    // A cancelled task already has a runnable queued, which drops the Gate unpolled; a detached
    // one is queued by the signal and finishes.
    queue.run_all();
    EXPECT_TRUE(spawned.gate->dropped) << c.name;
    EXPECT_EQ(spawned.gate->finished, c.detach) << c.name << ": only a detached task runs to its end";
  }
}

TEST(LocalTaskTest, PollingOnAnotherThreadEndsTheProgramWithTheSpawnLocation) {
  // Threadsafe style re-executes the test binary for the death test, which suits statements that
  // start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        base::SourceLocation spawned_at = base::SourceLocation::current();
        LocalTask local(Task<int>::ready(1), spawned_at);
        std::thread([&] { local.poll(Waker::noop()); }).join();
      },
      literally(fmt::format("local task polled by a thread that didn't spawn it. Task spawned at {}:", __FILE__)));
  // Destroying a bare LocalTask on another thread is fatal, unlike the drop inside a task cell
  // tested next.
  EXPECT_DEATH(
      {
        auto local = std::make_unique<LocalTask<Task<int>>>(Task<int>::ready(1), base::SourceLocation::current());
        std::thread([&] { local.reset(); }).join();
      },
      literally("local task dropped by a thread that didn't spawn it. Task spawned at "));
}

TEST(LocalTaskTest, RunnableDroppedOnAnotherThreadIsLeakedWithAnErrorLine) {
  testing::LogCapture& log = testing::LogCapture::installed();
  // Discards lines logged earlier, so the count below covers this test alone.
  log.take();
  Queue queue;
  bool dropped = false;
  auto [runnable, handle] =
      spawn_task(LocalTask(testing::DropMarker(&dropped), base::SourceLocation::current()), queue.schedule(), here());
  // Dropping the runnable unrun makes the cell drop its future on this second thread, where the
  // ownership check chooses the leak. The join comes before the checks, so they see the final
  // state.
  std::thread([r = std::move(runnable)]() mutable { Runnable gone = std::move(r); }).join();

  EXPECT_FALSE(dropped) << "the future was leaked, not dropped on the wrong thread";
  std::vector<testing::LogCapture::Line> lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  EXPECT_EQ(lines[0].target, "brix::executor");
  EXPECT_TRUE(lines[0].message.starts_with("local task dropped by a thread that didn't spawn it")) << lines[0].message;
  EXPECT_NE(lines[0].message.find(__FILE__), std::string::npos);
}

}  // namespace
}  // namespace brix
