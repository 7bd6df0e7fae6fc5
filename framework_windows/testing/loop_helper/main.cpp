// Runs the platform's loop until the session ends (SIGTERM or SIGINT), saying on standard
// output when it is ready, when the quit callback ran and when the loop ended.
#include <cstdio>

#include "framework_windows/platform.h"
#include "host/win/message_loop.h"

int main() {
  if (auto watched = host::win::watch_session_end_signals(); !watched.ok()) return 2;
  auto platform = brix_windows::WindowsPlatform::create(false);
  if (!platform.ok()) return 2;
  (*platform)->on_quit([] {
    std::puts("quit callback");
    return false;
  });
  (*platform)->run([] {
    std::puts("ready");
    std::fflush(stdout);
  });
  std::puts("loop ended");
  return 0;
}
