#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/pass_key.h"
#include "base/result.h"
#include "base/unique_function.h"
#include "host/win/keyboard.h"
#include "host/win/message_loop.h"
#include "host/win/types.h"

namespace host::win::detail {

// What a watch handler asks of the queue after it ran.
enum class Watching : uint8_t { keep, stop };

// The message queue of one thread: posted messages and input (any thread may add), work
// that must run on the thread (cross-thread sends, window-system notifications), quit,
// pending paints and the thread's timers. It sleeps in epoll on an eventfd (woken by the
// other threads), a timerfd (the next timer) and the file descriptors it watches (the X
// connection, the session-end signals).
class ThreadQueue {
 public:
  using Clock = std::chrono::steady_clock;

  static base::Result<std::shared_ptr<ThreadQueue>> create();
  ThreadQueue(base::PassKey<ThreadQueue>, ThreadId id, int epoll_fd, int wake_fd, int timer_fd);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  ThreadId id() const { return id_; }

  // Any thread. Fail once the thread has ended.
  base::Result<void> post(const Message& message);
  base::Result<void> push_input(const Message& message);
  // Runs the work on the queue's thread at its next retrieval or wait, before any message
  // is returned.
  base::Result<void> run_on_thread(base::UniqueFunction<void()> work);
  // Runs the work on the queue's thread and waits for it; while waiting, work sent to the
  // calling thread's own queue (if it has one) is served.
  base::Result<int64_t> call_on_thread(base::UniqueFunction<int64_t()> work);
  void request_paint(WindowHandle window);
  void cancel_paint(WindowHandle window);

  // The queue's own thread.
  void post_quit(int exit_code);
  std::optional<Message> take(QueueClass classes, bool remove);
  bool wait(std::optional<Clock::time_point> deadline);
  void serve_work();
  base::Result<void> set_timer(WindowHandle window, uint64_t id, std::chrono::milliseconds period);
  bool kill_timer(WindowHandle window, uint64_t id);
  void forget_window(WindowHandle window);
  // Watches a file descriptor for its owner; `on_ready(readable)` runs on every retrieval,
  // with readable set when epoll reported the descriptor readable, until it answers stop
  // (a descriptor that can only report its hang-up again would wake every wait at once).
  // Watching again for the same owner does nothing; for another owner (a descriptor number
  // reused after the old one closed) the new watch replaces the old.
  base::Result<void> watch(int fd, uint64_t owner, base::UniqueFunction<Watching(bool readable)> on_ready);
  // Ends the session for this thread as the session-end signals do: end_session (wparam 1)
  // to each of its top-level windows, or as a thread message when it has none.
  void post_session_end();

  // Called when the thread ends: later posts fail, waiting senders are released.
  void shut_down();

 private:
  struct Timer {
    WindowHandle window;
    uint64_t id;
    std::chrono::milliseconds period;
    Clock::time_point due;
    uint64_t order;
  };
  struct PendingCall;
  struct Watch {
    int fd;
    uint64_t owner;
    base::UniqueFunction<Watching(bool)> on_ready;
    bool readable = false;
  };

  void wake();
  template <class Item>
  base::Result<void> enqueue(std::deque<Item>& queue, Item item);
  // Collects readiness from epoll (waiting up to timeout_ms) and runs the watch handlers.
  bool poll(int timeout_ms);
  bool has_pending_locked(Clock::time_point now) const;
  std::optional<Message> take_timer(bool remove, Clock::time_point now);
  std::optional<Message> take_overdue_paint(bool remove);
  void restart_paint_that_went_first();
  void arm_timer_fd();

  const ThreadId id_;
  const int epoll_fd_;
  const int wake_fd_;
  const int timer_fd_;
  std::atomic<bool> wake_signalled_{false};

  mutable std::mutex mutex_;
  bool alive_ = true;
  std::deque<Message> posted_;
  // Each input message with the keyboard as it was when the message arrived.
  struct QueuedInput {
    Message message;
    KeyboardState keys;
  };
  std::deque<QueuedInput> input_;
  std::deque<base::UniqueFunction<void()>> work_;
  std::condition_variable work_cv_;  // a thread waiting in call_on_thread sleeps here
  // The windows owed a paint, each with when its paint began to wait (again, once a paint
  // that went before input was handled).
  struct PendingPaint {
    WindowHandle window;
    Clock::time_point waiting_since;
  };
  std::vector<PendingPaint> paint_;
  std::optional<int> quit_code_;

  // Owner thread only.
  std::vector<Timer> timers_;
  uint64_t timer_order_ = 0;
  std::vector<Watch> watches_;
  std::optional<Clock::time_point> armed_for_;
  // The window whose paint went before input in the last take: it waits again from the next
  // take on, when its handling is over, however long that took.
  std::optional<WindowHandle> paint_went_first_;
};

// The calling thread's queue, created on first use; the Result fails only when the kernel
// refuses the descriptors.
base::Result<ThreadQueue*> current_queue();
// The calling thread's queue when it has one.
std::shared_ptr<ThreadQueue> current_queue_if_any();
std::shared_ptr<ThreadQueue> queue_of_thread(ThreadId thread);

uint32_t now_ms();

}  // namespace host::win::detail
