#pragma once

// A private X server for one test process, so that tests which move the pointer, take the
// focus or change the monitors cannot disturb each other when they run in parallel.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

extern char** environ;

namespace host::win::testing {

class PrivateXServer {
 public:
  // Starts Xvfb and points $DISPLAY at it; null when Xvfb cannot start.
  static std::unique_ptr<PrivateXServer> start(const char* geometry = "1920x1080x24") {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", geometry, "-nolisten", "tcp",
                          "+extension", "RANDR", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      return nullptr;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return nullptr;
    }
    std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    return std::unique_ptr<PrivateXServer>(new PrivateXServer(pid, display));
  }

  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  ~PrivateXServer() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  PrivateXServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

}  // namespace host::win::testing
