// Latency of the window layer's message queues: a posted message and its answer between
// two threads, a send that waits for the other thread, and a post to one's own queue.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/window.h"
#include "host/win/window_system.h"

namespace win = host::win;

namespace {

constexpr uint32_t kPing = win::msg::app + 1;
constexpr uint32_t kPong = win::msg::app + 2;

// A thread with a message-only window that answers every ping with a pong to the sender's
// window, and every sent ping with its wparam plus one.
class EchoThread {
 public:
  explicit EchoThread(win::WindowHandle reply_to) {
    thread_ = std::thread([this, reply_to] {
      auto window = win::create_window({.class_name = "BenchEcho", .message_only = true});
      window_ = window->value;
      win::Message m;
      while (win::get_message(m)) {
        if (m.message == kPing) (void)win::post_message(reply_to, kPong, m.wparam, 0);
        else win::dispatch_message(m);
      }
      (void)win::destroy_window(*window);
    });
    while (!window_) std::this_thread::yield();
  }
  ~EchoThread() {
    (void)win::post_thread_message(*win::window_thread(window()), win::msg::quit, 0, 0);
    thread_.join();
  }
  win::WindowHandle window() const { return win::WindowHandle{window_}; }

 private:
  std::atomic<uint64_t> window_{0};
  std::thread thread_;
};

int64_t echo_procedure(win::WindowHandle w, uint32_t m, uint64_t wp, int64_t lp) {
  if (m == kPing) return static_cast<int64_t>(wp + 1);
  return win::default_window_proc(w, m, wp, lp);
}

void set_up() {
  static bool done = [] {
    (void)win::use_window_system(win::WindowSystem::headless);
    (void)win::register_class({"BenchEcho", echo_procedure});
    (void)win::register_class({"BenchHome", win::default_window_proc});
    return true;
  }();
  (void)done;
}

void BM_PostedRoundTripBetweenThreads(benchmark::State& state) {
  set_up();
  auto home = win::create_window({.class_name = "BenchHome", .message_only = true});
  EchoThread echo(*home);
  win::Message m;
  for (auto _ : state) {
    (void)win::post_message(echo.window(), kPing, 1, 0);
    while (win::get_message(m) && m.message != kPong) {
    }
  }
  (void)win::destroy_window(*home);
}
BENCHMARK(BM_PostedRoundTripBetweenThreads)->UseRealTime();

void BM_SendToAnotherThread(benchmark::State& state) {
  set_up();
  auto home = win::create_window({.class_name = "BenchHome", .message_only = true});
  EchoThread echo(*home);
  for (auto _ : state) benchmark::DoNotOptimize(win::send_message(echo.window(), kPing, 1, 0));
  (void)win::destroy_window(*home);
}
BENCHMARK(BM_SendToAnotherThread)->UseRealTime();

void BM_PostToOwnQueueAndGet(benchmark::State& state) {
  set_up();
  auto home = win::create_window({.class_name = "BenchHome", .message_only = true});
  win::Message m;
  for (auto _ : state) {
    (void)win::post_message(*home, kPing, 1, 0);
    win::get_message(m);
  }
  (void)win::destroy_window(*home);
}
BENCHMARK(BM_PostToOwnQueueAndGet);

}  // namespace

BENCHMARK_MAIN();
