// Runs the platform's loop until the session ends (SIGTERM or SIGINT), saying on standard
// output when it is ready, when the quit callback ran and when the loop ended. With the
// argument "app-quits" the quit callback answers that the application's quit ran.
#include <cstdio>
#include <cstring>

#include "framework_windows/platform.h"
#include "host/win/message_loop.h"

int main(int argc, char** argv) {
  bool app_quits = argc > 1 && std::strcmp(argv[1], "app-quits") == 0;
  if (auto watched = host::win::watch_session_end_signals(); !watched.ok()) return 2;
  auto platform = brix_windows::WindowsPlatform::create(false);
  if (!platform.ok()) return 2;
  (*platform)->on_quit([app_quits] {
    std::puts("quit callback");
    std::fflush(stdout);
    return app_quits;
  });
  (*platform)->run([] {
    std::puts("ready");
    std::fflush(stdout);
  });
  std::puts("loop ended");
  return 0;
}
