#include "host/win/message_loop.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "base/panic.h"
#include "host/win/messages.h"
#include "host/win/session_end_signals.h"
#include "host/win/thread_queue.h"
#include "host/win/window_registry.h"

namespace host::win {
namespace {

detail::ThreadQueue& queue() {
  auto q = detail::current_queue();
  if (!q.ok()) base::fatal("the calling thread cannot have a message queue: " + q.error().to_string());
  return **q;
}

Message make(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  return Message{.window = window, .message = message, .wparam = wparam, .lparam = lparam, .time_ms = detail::now_ms()};
}

thread_local int session_signal_fd = -1;
constexpr uint64_t kSessionSignalWatch = 1;  // X connections use their own numbers from 2 on

}  // namespace

ThreadId current_thread() { return queue().id(); }

base::Result<void> post_message(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (!window) return TRY(detail::current_queue())->post(make(window, message, wparam, lparam));
  auto record = detail::find_window(window);
  if (!record) return base::Error("invalid window handle");
  auto q = record->queue.lock();
  if (!q) return base::Error("the window's thread has ended");
  return q->post(make(window, message, wparam, lparam));
}

base::Result<void> post_thread_message(ThreadId thread, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto q = detail::queue_of_thread(thread);
  if (!q) return base::Error("no such thread queue");
  return q->post(make(WindowHandle{}, message, wparam, lparam));
}

base::Result<int64_t> send_message(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto record = detail::find_window(window);
  if (!record) return base::Error("invalid window handle");
  return detail::send_to_window(record, message, wparam, lparam);
}

void post_quit_message(int exit_code) { queue().post_quit(exit_code); }

bool get_message(Message& out) {
  auto& q = queue();
  for (;;) {
    if (auto m = q.take(QueueClass::all, true)) {
      out = *m;
      return m->message != msg::quit;
    }
    q.wait(std::nullopt);
  }
}

std::optional<Message> peek_message(QueueClass classes, bool remove) { return queue().take(classes, remove); }

bool wait_message(std::optional<std::chrono::milliseconds> timeout) {
  std::optional<detail::ThreadQueue::Clock::time_point> deadline;
  if (timeout) deadline = detail::ThreadQueue::Clock::now() + *timeout;
  return queue().wait(deadline);
}

int64_t dispatch_message(const Message& message) {
  auto record = detail::find_own_window(message.window);
  if (!record || record->destroying) return 0;
  return detail::call_procedure(*record, message.message, message.wparam, message.lparam);
}

bool translate_message(const Message& message) {
  uint32_t kind;
  if (message.message == msg::key_down)
    kind = msg::character;
  else if (message.message == msg::sys_key_down)
    kind = msg::sys_character;
  else
    return false;
  if (message.text_length == 0) return false;
  auto& q = queue();
  for (uint8_t i = 0; i < message.text_length && i < message.text.size(); ++i)
    (void)q.post(make(message.window, kind, message.text[i], message.lparam));
  return true;
}

base::Result<void> set_timer(WindowHandle window, uint64_t id, std::chrono::milliseconds period) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("set a timer: not a window of this thread");
  return queue().set_timer(window, id, period);
}

bool kill_timer(WindowHandle window, uint64_t id) {
  if (!detail::find_own_window(window)) return false;
  return queue().kill_timer(window, id);
}

base::Result<void> watch_session_end_signals() {
  auto& q = queue();
  if (session_signal_fd >= 0) return {};
  const sigset_t set = session_end_signals();
  if (int err = pthread_sigmask(SIG_BLOCK, &set, nullptr); err != 0)
    return base::Error::from_errno(err).context("block the session-end signals");
  int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return base::Error::from_errno(errno).context("watch the session-end signals");
  auto watched = q.watch(fd, kSessionSignalWatch, [fd, &q](bool readable) {
    if (!readable) return detail::Watching::keep;
    signalfd_siginfo info;
    bool ended = false;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) ended = true;
    if (ended) q.post_session_end();
    return detail::Watching::keep;
  });
  if (!watched.ok()) {
    close(fd);
    return watched;
  }
  session_signal_fd = fd;
  return {};
}

}  // namespace host::win
