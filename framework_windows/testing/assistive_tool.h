#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/pass_key.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/test_support.h"

// Skips the test unless the peers an assistive tool needs are here: the session bus, at-spi2-core
// and python3-pyatspi.
#define KIVORA_REQUIRE_ASSISTIVE_TOOL()                                                                  \
  do {                                                                                                   \
    KIVORA_REQUIRE_PEER(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "the session bus");                     \
    KIVORA_REQUIRE_PEER(access("/usr/libexec/at-spi-bus-launcher", X_OK) == 0, "at-spi2-core");          \
    KIVORA_REQUIRE_PEER(access("/usr/lib/python3/dist-packages/pyatspi", R_OK) == 0, "python3-pyatspi"); \
  } while (false)

namespace brix_windows::testing {

// The path of one of the tool's scripts beside this file; empty when KIVORA_SOURCE_DIR (which
// ctest sets) does not name the source tree.
inline std::string assistive_tool_script(const std::string& name) {
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  return source ? std::string(source) + "/framework_windows/testing/" + name : std::string();
}

// An assistive tool in a process of its own: the script that reads the tree, its report read
// line by line as it comes.
class AssistiveTool {
 public:
  static std::unique_ptr<AssistiveTool> start(const std::string& script) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string pid = std::to_string(getpid());
    const char* argv[] = {"/usr/bin/python3", script.c_str(), pid.c_str(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      return nullptr;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    return std::make_unique<AssistiveTool>(base::PassKey<AssistiveTool>(), child, out[0]);
  }

  AssistiveTool(base::PassKey<AssistiveTool>, pid_t pid, int out) : pid_(pid), out_(out) {}

  ~AssistiveTool() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) kill(pid_, SIGTERM);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    close(out_);
  }

  // Every whole line the tool reported so far.
  const std::vector<std::string>& lines() {
    char buffer[4096];
    ssize_t got;
    while ((got = read(out_, buffer, sizeof buffer)) > 0) partial_.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
      lines_.push_back(partial_.substr(0, end));
    }
    return lines_;
  }

  // Every line reported so far, one a line.
  std::string report() {
    std::string all;
    for (const std::string& l : lines()) all += l + "\n";
    return all;
  }

  // Runs the loop until the tool reports the line; the first answers wait for the
  // accessibility bus and its registry to start.
  bool pump_until_said(const std::string& line) {
    for (int round = 0; round < 3; ++round) {
      if (host::win::testing::pump_until([&] { return said(line); })) return true;
    }
    return false;
  }

  bool said(const std::string& line) {
    for (const std::string& l : lines()) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  pid_t pid_;
  int out_;
  std::string partial_;
  std::vector<std::string> lines_;
};

}  // namespace brix_windows::testing
