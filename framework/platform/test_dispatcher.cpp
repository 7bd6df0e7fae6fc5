#include "framework/platform/test_dispatcher.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "base/panic.h"

namespace brix {

namespace {
constexpr size_t lane_index(Priority priority) { return static_cast<size_t>(priority) - 1; }
}  // namespace

TestDispatcher::TestDispatcher() : TestDispatcher(MainThreadQueue::create()) {}

TestDispatcher::TestDispatcher(std::pair<MainThreadSender, MainThreadReceiver> queue)
    : main_thread_(std::this_thread::get_id()),
      main_dispatch_(std::move(queue.first),
                     [this] {
                       ++posted_wakes_;
                       ++unhandled_wakes_;
                       return true;
                     }),
      receiver_(std::move(queue.second)) {}

TestDispatcher::~TestDispatcher() {
  // Pending work is dropped while the dispatcher is still whole: dropping a runnable
  // cancels its task, which may wake others.
  std::array<std::deque<Runnable>, 3> background;
  std::map<std::pair<Instant, uint64_t>, Runnable> timers;
  {
    std::lock_guard guard(mutex_);
    background.swap(background_);
    timers.swap(timers_);
  }
}

bool TestDispatcher::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void TestDispatcher::dispatch(Runnable runnable, Priority priority) {
  if (priority == Priority::RealtimeAudio) base::fatal("RealtimeAudio priority should use spawn_realtime, not dispatch");
  std::lock_guard guard(mutex_);
  background_[lane_index(priority)].push_back(std::move(runnable));
}

void TestDispatcher::dispatch_on_main_thread(Runnable runnable, Priority priority) {
  main_dispatch_.dispatch(std::move(runnable), priority);
}

void TestDispatcher::dispatch_after(Duration delay, Runnable runnable) {
  std::lock_guard guard(mutex_);
  Instant due{std::numeric_limits<uint64_t>::max(), 999'999'999};
  if (delay.secs < std::numeric_limits<uint64_t>::max() - now_.secs - 1) due = now_.checked_add(delay);
  timers_.emplace(std::make_pair(due, timers_set_++), std::move(runnable));
}

void TestDispatcher::spawn_realtime(base::UniqueFunction<void()> work) {
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    base::fatal("failed to spawn thread");
  }
}

Instant TestDispatcher::now() const {
  std::lock_guard guard(mutex_);
  return now_;
}

std::optional<Runnable> TestDispatcher::next_background() {
  std::lock_guard guard(mutex_);
  for (std::deque<Runnable>& lane : background_) {
    if (lane.empty()) continue;
    Runnable next = std::move(lane.front());
    lane.pop_front();
    return next;
  }
  return std::nullopt;
}

std::optional<Instant> TestDispatcher::next_timer_due() const {
  std::lock_guard guard(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

void TestDispatcher::set_clock(Instant to) {
  std::lock_guard guard(mutex_);
  now_ = std::max(now_, to);
  while (!timers_.empty() && timers_.begin()->first.first <= now_) {
    background_[lane_index(Priority::Medium)].push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
  }
}

void TestDispatcher::advance_clock(Duration by) { set_clock(now().checked_add(by)); }

bool TestDispatcher::run_until_parked() {
  if (!is_main_thread()) base::fatal("TestDispatcher::run_until_parked called off the main thread");
  bool ran = false;
  for (;;) {
    if (unhandled_wakes_.load() > 0) {
      --unhandled_wakes_;
      main_dispatch_.drain(receiver_, [] { return false; });
    } else if (std::optional<Runnable> next = next_background()) {
      std::move(*next).run();
    } else {
      return ran;
    }
    ran = true;
  }
}

bool TestDispatcher::park(Parker& parker, std::optional<Duration> timeout) {
  std::optional<Instant> deadline;
  if (timeout) deadline = now().checked_add(*timeout);
  for (;;) {
    if (parker.consume_wake()) return true;
    if (std::optional<Runnable> next = next_background()) {
      std::move(*next).run();
      continue;
    }
    std::optional<Instant> due = next_timer_due();
    if (deadline && (!due || *due > *deadline)) {
      set_clock(*deadline);
      return parker.consume_wake();
    }
    if (due) {
      set_clock(*due);
      continue;
    }
    // Only another thread can help now.
    parker.park();
    return true;
  }
}

}  // namespace brix
