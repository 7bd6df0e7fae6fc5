#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace host::shell::testing {

// A helper program started with its standard output on a pipe, for tests that signal a child
// and judge what it printed and how it ended. The child is killed if the test gives up on it.
class PipedChild {
 public:
  // Starts `program` with `arguments`, in this process's environment less the variables
  // named in `unset` (e.g. "DISPLAY" for a headless child).
  PipedChild(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& unset = {}) {
    int pipe_fds[2];
    // Close-on-exec, so that a program another thread starts meanwhile holds no end of it: one
    // holding the write end would keep the reader from ever seeing the end of the output.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) {
      if (!names_any(*entry, unset)) env.push_back(*entry);
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    output_ = pipe_fds[0];
  }

  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  ~PipedChild() {
    if (pid_) {
      kill(*pid_, SIGKILL);
      waitpid(*pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  bool started() const { return pid_.has_value(); }

  bool signal(int number) const { return pid_ && kill(*pid_, number) == 0; }

  // Reads more of the output until `marker` is in all that was read, the child closes its
  // output or the patience runs out; returns all read so far.
  const std::string& read_until(const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (output_ >= 0 && read_.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      read_.append(buffer, static_cast<size_t>(n));
    }
    return read_;
  }

  // The wait status once the child ended within the patience; none (and the child killed)
  // otherwise.
  std::optional<int> wait_for_end() {
    if (!pid_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(*pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;  // the destructor kills it
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_.reset();
    return status;
  }

 private:
  // Only a child that is stuck waits it out: a sanitized child started on a machine busy with
  // other builds and tests can take seconds just to print its first line.
  static constexpr std::chrono::seconds patience{60};

  static bool names_any(const char* entry, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
    }
    return false;
  }

  std::optional<pid_t> pid_;
  int output_ = -1;
  std::string read_;
};

}  // namespace host::shell::testing
