#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "host/win/types.h"

// The message queue of the calling thread and the loop over it. A thread gets its queue on
// first use. Retrieval order: messages sent from other threads and the window system's
// notifications are handed to their procedures first (never returned), then posted
// messages in order, then input, then quit, then paint, then timers.
namespace host::win {

ThreadId current_thread();

// Posts to the queue of the window's thread (any thread). A null window posts a thread
// message to the calling thread's own queue. Fails for a window that does not exist or
// whose thread has ended. These messages stay in this process.
base::Result<void> post_message(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam);
base::Result<void> post_thread_message(ThreadId thread, uint32_t message, uint64_t wparam, int64_t lparam);

// Calls the window's procedure and returns its result. From another thread the call waits
// until the window's thread has run it (while waiting, calls sent to the waiting thread are
// served); it fails when the window or its thread goes away first.
base::Result<int64_t> send_message(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam);

// Queues quit for the calling thread: get_message returns it once no posted message or
// input is left.
void post_quit_message(int exit_code);

// Blocks until a message is available and removes it. Returns false for quit.
bool get_message(Message& out);

// Which queued messages a peek may return (sent calls and notifications are always served).
enum class QueueClass : uint8_t {
  posted = 1,  // posted messages and quit
  input = 2,
  paint = 4,
  timer = 8,
  all = 15,
};
constexpr QueueClass operator|(QueueClass a, QueueClass b) {
  return static_cast<QueueClass>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

// Returns the first available message of the given classes without blocking, removing it
// when `remove` is set. A paint stays pending until its window is validated.
std::optional<Message> peek_message(QueueClass classes = QueueClass::all, bool remove = true);

// Blocks until a message may be available or the timeout passes (none: no limit).
// Returns whether something arrived.
bool wait_message(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Calls the procedure of the message's window. Messages of windows that belong to other
// threads or no longer exist, and thread messages, return 0 untouched.
int64_t dispatch_message(const Message& message);

// For a key press that typed text, posts one character message per UTF-16 unit (the
// system variant for a system key press). Returns whether it posted any.
bool translate_message(const Message& message);

// Starts or restarts a timer of the window: timer messages with the id every `period`
// (at least 1 ms). A timer that fell behind delivers one message, not a burst.
base::Result<void> set_timer(WindowHandle window, uint64_t id, std::chrono::milliseconds period);
// Returns whether the timer existed.
bool kill_timer(WindowHandle window, uint64_t id);

// Ends the loop on SIGTERM and SIGINT like a session end: every top-level window of the
// calling thread receives end_session with wparam 1; a thread without such windows receives
// it as a thread message. Blocks both signals in the calling thread, so call it on the main
// thread before other threads start, which then inherit the blocked mask.
base::Result<void> watch_session_end_signals();

}  // namespace host::win
