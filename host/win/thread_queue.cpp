/*
 * Gives a thread its own message queue, created on first use and torn down when the thread ends.
 * Other threads add messages, input, work or paint requests under the queue's mutex and then
 * signal an eventfd; the owning thread sleeps in wait and collects one message at a time with
 * take. Both first serve queued work, which is how a call from another thread gets run and
 * answered. Timers and watched descriptors belong to the owning thread alone and are touched
 * without the lock.
 */
#include "host/win/thread_queue.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "base/no_destructor.h"
#include "host/win/input_translator.h"
#include "host/win/messages.h"
#include "host/win/window_registry.h"
#include "host/win/xkb_keyboard.h"

namespace host::win::detail {
namespace {

// Starts at 1 because a ThreadId of zero tests false.
std::atomic<uint64_t> next_thread_id{1};

// Paint comes after input, but input that keeps coming (a wheel turned faster than its events
// are handled) would hold it back for as long as it lasts: a paint that has waited a frame's
// time goes first, once a frame.
constexpr std::chrono::milliseconds kPaintOverdue{16};

// Guards the map below. The map holds weak pointers, so being listed in it does not keep a queue
// alive.
std::mutex queues_mutex;
// Never destroyed: threads may still post to a queue, or end and forget their own, at exit.
std::unordered_map<uint64_t, std::weak_ptr<ThreadQueue>>& queues_by_thread() {
  static base::NoDestructor<std::unordered_map<uint64_t, std::weak_ptr<ThreadQueue>>> map;
  return *map;
}

// Ends the thread's queue when the thread ends: its windows go, waiting senders are freed.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    forget_thread_windows(queue->id());
    // Between this and the erase another thread can still look the queue up, but its post fails
    // because the queue is no longer alive.
    queue->shut_down();
    std::lock_guard lock(queues_mutex);
    queues_by_thread().erase(queue->id().value);
  }
};
thread_local QueueHolder holder;

}  // namespace

// What a thread waiting for a cross-thread call waits for. Not file-local: the queue's pending
// calls, a type the header declares, hold it.
struct CallState {
  // Guards the result only when the caller has no queue of its own; otherwise the caller's queue
  // mutex does, and this one and done_cv go unused by the waiter.
  std::mutex mutex;
  std::condition_variable done_cv;
  std::optional<base::Result<int64_t>> result;
};

uint32_t now_ms() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(ThreadQueue::Clock::now().time_since_epoch()).count());
}

base::Result<std::shared_ptr<ThreadQueue>> ThreadQueue::create() {
  int epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return base::Error::from_errno(errno).context("create the message queue's epoll");
  int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  // Takes the error number by value, since the close calls here may change errno before the error
  // is built.
  auto fail = [&](int err, const char* what) {
    close(epoll_fd);
    if (wake_fd >= 0) close(wake_fd);
    if (timer_fd >= 0) close(timer_fd);
    return base::Error::from_errno(err).context(what);
  };
  if (wake_fd < 0 || timer_fd < 0) return fail(errno, "create the message queue's descriptors");
  // A queue that epoll does not watch for its wake-ups would sleep through every post.
  for (int fd : {wake_fd, timer_fd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) return fail(errno, "watch the message queue's descriptors");
  }
  ThreadId id{next_thread_id.fetch_add(1)};
  return std::make_shared<ThreadQueue>(base::PassKey<ThreadQueue>(), id, epoll_fd, wake_fd, timer_fd);
}

ThreadQueue::ThreadQueue(base::PassKey<ThreadQueue>, ThreadId id, int epoll_fd, int wake_fd, int timer_fd)
    : id_(id), epoll_fd_(epoll_fd), wake_fd_(wake_fd), timer_fd_(timer_fd) {}

// Runs when the last shared_ptr goes, which may be on another thread and after the owner ended. A
// poster that holds the queue can therefore still write to an open wake_fd_.
ThreadQueue::~ThreadQueue() {
  close(epoll_fd_);
  close(wake_fd_);
  close(timer_fd_);
}

void ThreadQueue::wake() {
  // Posts that arrive before the thread has polled share one write: of three in a row, the first
  // sets the flag and writes, the other two return here.
  if (wake_signalled_.exchange(true)) return;
  uint64_t one = 1;
  // A wake that could not be written must not leave the flag set, or no later post would
  // try again and the thread would sleep on its queued messages.
  if (write(wake_fd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) wake_signalled_.store(false);
}

template <class Item>
base::Result<void> ThreadQueue::enqueue(std::deque<Item>& queue, Item item) {
  {
    std::lock_guard lock(mutex_);
    // shut_down clears alive_ and the queues under this same lock, so nothing can slip into a
    // queue after it was emptied.
    if (!alive_) return base::Error("the window's thread has ended");
    queue.push_back(std::move(item));
  }
  wake();
  return {};
}

base::Result<void> ThreadQueue::post(const Message& message) { return enqueue(posted_, message); }

// The keyboard is captured now, on the pushing thread; take passes it to sync_key_state when it
// removes the message, so keys pressed in between do not colour an older message.
base::Result<void> ThreadQueue::push_input(const Message& message) {
  return enqueue(input_, QueuedInput{message, live_keyboard_state()});
}

base::Result<void> ThreadQueue::run_on_thread(base::UniqueFunction<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_) return base::Error("the window's thread has ended");
    work_.push_back(std::move(work));
  }
  // The owner may be asleep in either of two places: on work_cv_ inside call_on_thread, or in
  // epoll inside wait. Signalling just one would leave the other asleep.
  work_cv_.notify_all();
  wake();
  return {};
}

// Settles a cross-thread call once: with the procedure's result, or with an error when the
// work is dropped unrun because its thread ended. The caller sleeps on its own queue when it
// has one (so that calls sent to it meanwhile are served), else on the call's own lock.
struct ThreadQueue::PendingCall {
  std::shared_ptr<CallState> state;
  std::shared_ptr<ThreadQueue> waiter;
  bool settled = false;

  PendingCall(std::shared_ptr<CallState> s, std::shared_ptr<ThreadQueue> w)
      : state(std::move(s)), waiter(std::move(w)) {}
  // The moved-from object is marked settled, so its destructor does not report an error for a call
  // that now lives elsewhere.
  PendingCall(PendingCall&& other) noexcept
      : state(std::move(other.state)), waiter(std::move(other.waiter)), settled(std::exchange(other.settled, true)) {}
  ~PendingCall() {
    if (!settled) settle(base::Error("the window's thread ended before it handled the message"));
  }

  void settle(base::Result<int64_t> result) {
    settled = true;
    // Must be the mutex the caller holds while it checks the result; with another one, the
    // notification could fall between its check and its sleep and be lost.
    std::mutex& m = waiter ? waiter->mutex_ : state->mutex;
    {
      std::lock_guard lock(m);
      state->result = std::move(result);
    }
    if (waiter) waiter->work_cv_.notify_all();
    state->done_cv.notify_all();
  }
};

base::Result<int64_t> ThreadQueue::call_on_thread(base::UniqueFunction<int64_t()> work) {
  auto waiter = current_queue_if_any();
  // Queueing here would make the thread wait for work that only it can run.
  if (waiter.get() == this) return work();

  auto state = std::make_shared<CallState>();
  // The closure owns the PendingCall, so destroying it unrun settles the call with an error and
  // the caller is not left waiting.
  auto posted =
      run_on_thread([work = std::move(work), call = PendingCall(state, waiter)]() mutable { call.settle(work()); });
  if (!posted.ok()) return std::move(posted).error();

  if (waiter) {
    std::unique_lock lock(waiter->mutex_);
    while (!state->result) {
      // Serving calls while waiting avoids a deadlock: if A calls B and B's work calls A back, A
      // runs that work here, B finishes, and A's own result arrives.
      if (!waiter->work_.empty()) {
        // serve_work locks the same mutex, which is not recursive.
        lock.unlock();
        waiter->serve_work();
        lock.lock();
        continue;
      }
      waiter->work_cv_.wait(lock);
    }
    return std::move(*state->result);
  }
  std::unique_lock lock(state->mutex);
  state->done_cv.wait(lock, [&] { return state->result.has_value(); });
  return std::move(*state->result);
}

void ThreadQueue::request_paint(WindowHandle window) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_) return;
    auto owed = [&](const PendingPaint& pending) { return pending.window == window; };
    // A window is owed at most one paint, and a repeated request keeps the first waiting_since, so
    // frequent requests do not put off the moment the paint becomes overdue.
    if (std::any_of(paint_.begin(), paint_.end(), owed)) return;
    paint_.push_back(PendingPaint{window, Clock::now()});
  }
  wake();
}

void ThreadQueue::cancel_paint(WindowHandle window) {
  std::lock_guard lock(mutex_);
  std::erase_if(paint_, [&](const PendingPaint& pending) { return pending.window == window; });
}

void ThreadQueue::post_quit(int exit_code) {
  {
    std::lock_guard lock(mutex_);
    // Only the latest code is kept, and take delivers it after the posted and input messages.
    quit_code_ = exit_code;
  }
  wake();
}

void ThreadQueue::serve_work() {
  for (;;) {
    base::UniqueFunction<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (work_.empty()) return;
      // Taken off the queue before it runs, and run without the lock, so the work may itself post,
      // call another thread or re-enter serve_work without being run twice.
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
  }
}

bool ThreadQueue::poll(int timeout_ms) {
  epoll_event events[8];
  // On an error or an interrupting signal n is -1: the loop is skipped and the handlers still run.
  // Descriptors beyond the eight stay ready and are reported by a later poll.
  int n = epoll_wait(epoll_fd_, events, 8, timeout_ms);
  bool any = n > 0;
  for (int i = 0; i < n; ++i) {
    int fd = events[i].data.fd;
    if (fd == wake_fd_) {
      uint64_t count;
      [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
      // Cleared after the read. The other way round, a post in between could have its write
      // swallowed while the flag stayed set, and later posts would not write. A post that skips
      // its write just before this line has already queued its item, which the caller looks for
      // next.
      wake_signalled_.store(false);
    } else if (fd == timer_fd_) {
      uint64_t expirations;
      [[maybe_unused]] ssize_t r = read(timer_fd_, &expirations, sizeof expirations);
      // The timerfd fires once per arming, so forgetting the time makes arm_timer_fd set it again
      // even for the same deadline.
      armed_for_.reset();
    } else {
      for (auto& w : watches_)
        if (w.fd == fd) w.readable = true;
    }
  }
  // Handlers run every time: the X connection may hold events it read while waiting for a
  // reply, which epoll cannot see.
  std::vector<uint64_t> ended;
  for (size_t i = 0; i < watches_.size(); ++i) {
    bool readable = std::exchange(watches_[i].readable, false);
    if (watches_[i].on_ready(readable) == Watching::stop) ended.push_back(watches_[i].owner);
  }
  // Erased only after the loop above, since erasing inside it would shift the later watches down
  // and make the index skip one.
  for (uint64_t owner : ended) {
    auto it = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.owner == owner; });
    if (it == watches_.end()) continue;
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->fd, nullptr);
    watches_.erase(it);
  }
  return any;
}

// The caller holds mutex_. A paint counts only if the window can paint now, or wait would keep
// returning for a message take does not give. quit_code_ is tested for presence, so exit code 0
// counts too.
bool ThreadQueue::has_pending_locked(Clock::time_point now) const {
  if (!posted_.empty() || !input_.empty() || !work_.empty() || quit_code_) return true;
  for (const PendingPaint& pending : paint_)
    if (can_paint(pending.window)) return true;
  for (const Timer& t : timers_)
    if (t.due <= now) return true;
  return false;
}

// Order of retrieval: posted, input, quit, paint, timer, except that an overdue paint may pass
// input. With remove false the message stays queued, though work and watch handlers run all the
// same.
std::optional<Message> ThreadQueue::take(QueueClass classes, bool remove) {
  // Without watched descriptors epoll can only report the wake-up, which matters only once
  // it is pending; timers are checked by the clock.
  if (!watches_.empty() || wake_signalled_.load(std::memory_order_relaxed)) poll(0);
  serve_work();
  auto wants = [&](QueueClass c) { return (static_cast<uint8_t>(classes) & static_cast<uint8_t>(c)) != 0; };
  restart_paint_that_went_first();
  if (wants(QueueClass::input) && wants(QueueClass::paint)) {
    if (std::optional<Message> overdue = take_overdue_paint(remove)) return overdue;
  }
  std::vector<WindowHandle> paint;
  {
    std::unique_lock lock(mutex_);
    auto pop = [&](std::deque<Message>& q) {
      Message m = q.front();
      if (remove) q.pop_front();
      return m;
    };
    if (wants(QueueClass::posted) && !posted_.empty()) return pop(posted_);
    if (wants(QueueClass::input) && !input_.empty()) {
      QueuedInput& front = input_.front();
      if (!remove) return front.message;
      Message m = front.message;
      sync_key_state(front.keys);
      input_.pop_front();
      // The hit test may call a window procedure, which may post to this queue and need the lock.
      lock.unlock();
      // Asks the window about the pointer only for a message it really gets, so a peek that
      // leaves the message queued calls no procedure.
      return hit_test_pointer_message(m);
    }
    // Quit also waits for queued input, even when the caller asked for posted messages only. With
    // post_quit(0) and two inputs queued, both inputs must be taken before the quit message
    // appears.
    if (wants(QueueClass::posted) && quit_code_ && input_.empty()) {
      Message m{.window = WindowHandle{},
                .message = msg::quit,
                .wparam = static_cast<uint64_t>(*quit_code_),
                .time_ms = now_ms()};
      if (remove) quit_code_.reset();
      return m;
    }
    if (wants(QueueClass::paint)) {
      for (const PendingPaint& pending : paint_) paint.push_back(pending.window);
    }
  }
  // The paint entry stays in paint_ even when remove is true; cancel_paint is what ends it, so
  // until then the window keeps being offered a paint.
  for (WindowHandle w : paint)
    if (can_paint(w)) return Message{.window = w, .message = msg::paint, .time_ms = now_ms()};
  if (wants(QueueClass::timer)) return take_timer(remove, Clock::now());
  return std::nullopt;
}

std::optional<Message> ThreadQueue::take_overdue_paint(bool remove) {
  std::vector<WindowHandle> overdue;
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard lock(mutex_);
    // Without input the normal order reaches the paint anyway, and posted messages still go ahead
    // of an overdue one.
    if (input_.empty() || !posted_.empty()) return std::nullopt;
    for (const PendingPaint& pending : paint_)
      if (now - pending.waiting_since >= kPaintOverdue) overdue.push_back(pending.window);
  }
  for (WindowHandle w : overdue) {
    if (!can_paint(w)) continue;
    if (remove) paint_went_first_ = w;
    return Message{.window = w, .message = msg::paint, .time_ms = now_ms()};
  }
  return std::nullopt;
}

// The input waiting behind a paint that went first gets a frame's time after its handling
// before the next paint goes first.
void ThreadQueue::restart_paint_that_went_first() {
  if (!paint_went_first_) return;
  const WindowHandle window = *std::exchange(paint_went_first_, std::nullopt);
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(mutex_);
  for (PendingPaint& pending : paint_)
    if (pending.window == window) pending.waiting_since = now;
}

std::optional<Message> ThreadQueue::take_timer(bool remove, Clock::time_point now) {
  Timer* first = nullptr;
  for (Timer& t : timers_) {
    if (t.due > now) continue;
    // The earliest deadline wins, and timers due at the same instant go by the order they were
    // created.
    if (!first || t.due < first->due || (t.due == first->due && t.order < first->order)) first = &t;
  }
  if (!first) return std::nullopt;
  Message m{.window = first->window, .message = msg::timer, .wparam = first->id, .time_ms = now_ms()};
  // Counted from now, not from the old deadline, so missed periods collapse into one message: a 10
  // ms timer due at 100 and taken at 135 is next due at 145.
  if (remove) first->due = now + first->period;
  return m;
}

void ThreadQueue::arm_timer_fd() {
  std::optional<Clock::time_point> earliest;
  for (const Timer& t : timers_)
    if (!earliest || t.due < *earliest) earliest = t.due;
  if (earliest == armed_for_) return;
  // Left all zero when there are no timers, which disarms the timerfd. For the same reason a
  // deadline at or below zero becomes 1 ns below.
  itimerspec spec{};
  if (earliest) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(earliest->time_since_epoch()).count();
    if (ns <= 0) ns = 1;
    spec.it_value.tv_sec = ns / 1'000'000'000;
    spec.it_value.tv_nsec = ns % 1'000'000'000;
  }
  if (timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0) armed_for_ = earliest;
}

bool ThreadQueue::wait(std::optional<Clock::time_point> deadline) {
  poll(0);
  serve_work();
  {
    std::lock_guard lock(mutex_);
    // Checked after the first poll and before sleeping. Something posted after this check makes
    // the eventfd readable, so the poll below returns at once.
    if (has_pending_locked(Clock::now())) return true;
  }
  arm_timer_fd();
  int timeout_ms = -1;
  if (deadline) {
    // Rounded up, as 0.4 ms left would otherwise become a timeout of 0 and the caller would spin
    // until the deadline. A past deadline gives 0, and one beyond about 24.8 days is cut to that.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    timeout_ms = static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
  }
  bool woke = poll(timeout_ms);
  serve_work();
  return woke;
}

base::Result<void> ThreadQueue::set_timer(WindowHandle window, uint64_t id, std::chrono::milliseconds period) {
  // A zero period would leave the timer due again the moment it was taken.
  period = std::max(period, std::chrono::milliseconds(1));
  auto due = Clock::now() + period;
  for (Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      // Setting an existing timer restarts its period but keeps its place among timers due at the
      // same instant.
      t.period = period;
      t.due = due;
      return {};
    }
  }
  timers_.push_back(Timer{window, id, period, due, timer_order_++});
  return {};
}

bool ThreadQueue::kill_timer(WindowHandle window, uint64_t id) {
  return std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

// Messages already posted for the window stay queued; only its timers and its owed paint go.
void ThreadQueue::forget_window(WindowHandle window) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
  cancel_paint(window);
}

base::Result<void> ThreadQueue::watch(int fd, uint64_t owner, base::UniqueFunction<Watching(bool)> on_ready) {
  auto existing = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.fd == fd; });
  if (existing != watches_.end()) {
    if (existing->owner == owner) return {};
    // The result is ignored: if the old descriptor was closed, epoll has usually dropped it
    // already and the call merely fails.
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    watches_.erase(existing);
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0)
    return base::Error::from_errno(errno).context("watch a descriptor in the message queue");
  watches_.push_back(Watch{fd, owner, std::move(on_ready)});
  return {};
}

void ThreadQueue::post_session_end() {
  auto end_session = [&](WindowHandle window) {
    return post(Message{.window = window, .message = msg::end_session, .wparam = 1, .time_ms = now_ms()}).ok();
  };
  bool any = false;
  for (auto& record : windows_of_thread(id_)) {
    if (!record->top_level() || record->destroying) continue;
    // The call stands left of the || so that it runs for each window; the other way round, the
    // first success would skip the rest.
    any = end_session(record->handle) || any;
  }
  if (!any) end_session(WindowHandle{});
}

void ThreadQueue::shut_down() {
  // Work is moved out and destroyed after the lock is released, because dropping a pending call
  // locks its caller's queue and wakes it.
  std::deque<base::UniqueFunction<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    alive_ = false;
    dropped.swap(work_);
    posted_.clear();
    input_.clear();
    paint_.clear();
  }
  dropped.clear();  // settles the calls still waiting, with an error
  for (auto& w : watches_) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, w.fd, nullptr);
  watches_.clear();
  timers_.clear();
}

base::Result<ThreadQueue*> current_queue() {
  // A failed creation leaves the holder empty, so the next call tries again. The returned pointer
  // is owned by the holder and lasts only as long as the thread.
  if (!holder.queue) {
    auto created = ThreadQueue::create();
    if (!created.ok()) return std::move(created).error();
    holder.queue = std::move(created).take();
    std::lock_guard lock(queues_mutex);
    queues_by_thread()[holder.queue->id().value] = holder.queue;
  }
  return holder.queue.get();
}

std::shared_ptr<ThreadQueue> current_queue_if_any() { return holder.queue; }

std::shared_ptr<ThreadQueue> queue_of_thread(ThreadId thread) {
  std::lock_guard lock(queues_mutex);
  auto it = queues_by_thread().find(thread.value);
  // Null for an unknown or ended thread; otherwise the caller shares ownership, so the queue
  // outlives its thread if need be.
  return it == queues_by_thread().end() ? nullptr : it->second.lock();
}

}  // namespace host::win::detail
