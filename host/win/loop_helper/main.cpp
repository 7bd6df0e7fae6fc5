// Runs a message loop with one window until the session ends (SIGTERM or SIGINT), then
// says so on standard output and exits 0.
#include <cstdio>

#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/window.h"

namespace win = host::win;

int main() {
  if (auto watched = win::watch_session_end_signals(); !watched.ok()) {
    std::fprintf(stderr, "%s\n", watched.error().to_string().c_str());
    return 2;
  }
  auto registered = win::register_class({"LoopHelper", [](win::WindowHandle w, uint32_t m, uint64_t wp, int64_t lp) {
                                           if (m == win::msg::end_session && wp == 1) {
                                             std::puts("session ending");
                                             win::post_quit_message(0);
                                             return int64_t{0};
                                           }
                                           return win::default_window_proc(w, m, wp, lp);
                                         }});
  auto window = win::create_window({.class_name = "LoopHelper", .bounds = {0, 0, 10, 10}});
  if (!registered.ok() || !window.ok()) return 2;
  std::puts("ready");
  std::fflush(stdout);
  win::Message m;
  while (win::get_message(m)) win::dispatch_message(m);
  (void)win::destroy_window(*window);
  std::printf("quit %d\n", static_cast<int>(m.wparam));
  return static_cast<int>(m.wparam);
}
