// kivora_demo_service [--port N] [--bind 127.0.0.1]
// Prints the port it listens on as its first line, then serves until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "tools/demo_service/demo_service.h"

namespace {

int usage(std::string_view problem) {
  fmt::print(stderr, "kivora_demo_service: {}\nusage: kivora_demo_service [--port N] [--bind 127.0.0.1]\n", problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kivora::demo::DemoOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage(fmt::format("{} needs a value", arg));
    const std::string value = argv[++i];
    if (arg == "--port") {
      try {
        options.port = std::stoi(value);
      } catch (const std::exception&) {
        return usage("--port needs a number");
      }
      if (options.port < 0 || options.port > 65535) return usage("--port must be 0 to 65535");
    } else if (arg == "--bind") {
      if (value != "127.0.0.1") return usage("--bind takes 127.0.0.1 only");
      options.bind = value;
    } else {
      return usage(fmt::format("unknown option {}", arg));
    }
  }

  // Block the stop signals before any thread starts, then wait for one of them here.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto service = kivora::demo::DemoService::start(options);
  if (!service.ok()) {
    fmt::print(stderr, "kivora_demo_service: {}\n", service.error().to_string());
    return 1;
  }
  fmt::print("{}\n", (*service)->port());
  std::fflush(stdout);
  fmt::print(stderr, "kivora demo service at {}\n", (*service)->url());

  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
