#pragma once

// The built program started as a user's session starts it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/shell/testing/eventually.h"
#include "src/main/main_test_support.h"

extern char** environ;

namespace kivora::e2e {

using namespace std::chrono_literals;

// True once `condition` holds, false after `limit`.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
  return host::shell::testing::eventually(condition, limit);
}

// The program, with the folders' environment over the test's own, killed when dropped if it
// still runs.
class Program {
 public:
  Program(const testing::UserFolders& folders, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> variables = folders.environment();
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{KIVORA_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, KIVORA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool started() const { return pid_ > 0; }

  // The exit code after SIGTERM, or nothing when it did not end normally within ten seconds.
  std::optional<int> terminate() {
    if (pid_ <= 0 || kill(pid_, SIGTERM) != 0) return std::nullopt;
    return wait_for_end();
  }

  // The exit code once the program ended on its own, or nothing when it did not end normally
  // within ten seconds.
  std::optional<int> wait_for_end() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10s);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

// The number of lines of the log that begin with `prefix` (time stamps left out).
inline int count_lines(const testing::UserFolders& folders, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : folders.log_lines()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

}  // namespace kivora::e2e
