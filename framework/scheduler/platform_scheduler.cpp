#include "framework/scheduler/platform_scheduler.h"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/panic.h"
#include "framework/scheduler/channel.h"
#include "framework/scheduler/executor.h"

namespace brix {

namespace {

// Hands a timer's runnable to the dispatcher's delayed queue. Holds the dispatcher weakly:
// it is called once, while the scheduler still holds the dispatcher, and a strong hold
// would keep the dispatcher alive through its own queue.
struct DelayedSchedule {
  std::weak_ptr<PlatformDispatcher> dispatcher;
  Duration delay;
  void operator()(Runnable runnable) const {
    if (std::shared_ptr<PlatformDispatcher> alive = dispatcher.lock()) {
      alive->dispatch_after(delay, std::move(runnable));
    }
  }
};

// Signals the timer if it is ever polled; on the normal path it is dropped unpolled, which
// signals too.
struct TimerFuture {
  using Output = Unit;
  SignalSender sender;
  Poll<Unit> poll(const Waker&) {
    sender.signal();
    return Unit{};
  }
};

// A dedicated thread's schedule function: its runnables go to the thread's channel.
class ChannelSchedule final : public ForegroundSchedule {
 public:
  explicit ChannelSchedule(ChannelSender<Runnable> sender) : sender_(std::move(sender)) {}
  void schedule(Runnable runnable) override { sender_.send(std::move(runnable)); }

 private:
  ChannelSender<Runnable> sender_;
};

void run_dedicated_thread(std::shared_ptr<PlatformScheduler> scheduler, SessionId session, DedicatedWork work,
                          RendezvousTask<AnyBox> delivery) {
  auto [sender, receiver] = channel<Runnable>();
  auto schedule = std::make_shared<ChannelSchedule>(std::move(sender));
  {
    BoxFuture<AnyBox> future = work(ForegroundExecutor(scheduler, schedule, session));
    base::SourceLocation location = base::SourceLocation::current();
    auto [runnable, handle] = spawn_task(
        LocalTask<BoxFuture<AnyBox>>(std::move(future), location),
        [schedule](Runnable next) { schedule->schedule(std::move(next)); },
        SpawnMetadata{location, scheduler->clock()->now()});
    schedule.reset();
    std::move(runnable).schedule();
    std::move(delivery).deliver(Task<AnyBox>(std::move(handle)));
  }
  // Ends once the task cell and every executor of this thread are gone.
  while (std::optional<Runnable> next = receiver.recv()) std::move(*next).run();
}

}  // namespace

PlatformScheduler::PlatformScheduler(std::shared_ptr<PlatformDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)), clock_(std::make_shared<Clock>(dispatcher_)) {}

SessionId PlatformScheduler::next_session_id() {
  return SessionId{next_session_.fetch_add(1, std::memory_order_relaxed)};
}

bool PlatformScheduler::block_with_timeout(std::optional<SessionId>, DynFuture<Unit>& future,
                                           std::optional<Duration> timeout) {
  std::optional<Instant> deadline;
  if (timeout) deadline = dispatcher_->now().checked_add(*timeout);
  Parker parker;
  Waker waker = parker.waker();
  if (future.poll(waker)) return true;
  for (;;) {
    if (!deadline) {
      dispatcher_->park(parker, std::nullopt);
    } else {
      bool woken;
      {
        TimerResolutionGuard resolution = dispatcher_->increase_timer_resolution();
        woken = dispatcher_->park(parker, deadline->saturating_duration_since(dispatcher_->now()));
      }
      if (!woken && dispatcher_->now() >= *deadline) return false;
    }
    if (future.poll(waker)) return true;
  }
}

void PlatformScheduler::schedule_foreground(SessionId, Runnable runnable) {
  dispatcher_->dispatch_on_main_thread(std::move(runnable), Priority::Medium);
}

void PlatformScheduler::schedule_background_with_priority(Runnable runnable, Priority priority) {
  dispatcher_->dispatch(std::move(runnable), priority);
}

void PlatformScheduler::spawn_realtime(base::UniqueFunction<void()> work) {
  dispatcher_->spawn_realtime(std::move(work));
}

void PlatformScheduler::schedule_background(Runnable runnable) {
  dispatcher_->dispatch(std::move(runnable), Priority::Medium);
}

SignalReceiver PlatformScheduler::timer(Duration duration, base::SourceLocation location) {
  auto [sender, receiver] = completion_signal();
  auto [runnable, handle] = spawn_task(TimerFuture{std::move(sender)}, DelayedSchedule{dispatcher_, duration},
                                       SpawnMetadata{location, dispatcher_->now()});
  std::move(runnable).schedule();
  // Dropping the handle closes the task: when the dispatcher runs or drops the runnable,
  // the future is dropped unpolled, and with it the sender.
  { TaskHandle<Unit> closed = std::move(handle); }
  return std::move(receiver);
}

Task<AnyBox> PlatformScheduler::spawn_dedicated(DedicatedWork work) {
  SessionId session = next_session_id();
  auto [task, delivery] = Task<AnyBox>::rendezvous();
  try {
    std::thread thread(run_dedicated_thread, shared_from_this(), session, std::move(work), std::move(delivery));
    // The kernel keeps 15 bytes of a name: "spawn_dedicated" of "spawn_dedicated session SessionId(N)".
    std::string name = fmt::format("spawn_dedicated session {}", session);
    pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
    thread.detach();
  } catch (const std::system_error& error) {
    base::fatal(fmt::format("failed to spawn dedicated thread: {}", error.what()));
  }
  return std::move(task);
}

}  // namespace brix
