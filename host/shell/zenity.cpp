#include "host/shell/zenity.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "host/shell/unique_fd.h"

extern char** environ;

namespace host::shell {

namespace {

// Never looked up on PATH: a program planted there would see every path the user picks.
constexpr const char* kZenity = "/usr/bin/zenity";
constexpr int kCancellationPollMs = 100;

}  // namespace

base::Result<ZenityRun> run_zenity(std::vector<std::string> arguments, const std::function<bool()>& cancelled) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return base::Error::from_errno(errno).context("start zenity");
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);

  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child hears SIGTERM although this process holds it for its own loop.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, kZenity, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return base::Error::from_errno(spawned).context(fmt::format("start {}", kZenity));
  write_end = UniqueFd();

  std::string output;
  bool ended_by_us = false;
  for (;;) {
    if (!ended_by_us && cancelled()) {
      kill(pid, SIGTERM);
      ended_by_us = true;
    }
    pollfd readable{read_end.get(), POLLIN, 0};
    int ready = poll(&readable, 1, kCancellationPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    ssize_t got = read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ZenityRun{std::move(output), status, ended_by_us};
}

}  // namespace host::shell
