#include "host/shell/file_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "host/shell/unique_fd.h"

extern char** environ;

namespace host::shell {

namespace {

// Never looked up on PATH: a program planted there would see every path the user picks.
constexpr const char* kZenity = "/usr/bin/zenity";
constexpr int kCancellationPollMs = 100;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> file_dialog_arguments(const FileDialogRequest& request) {
  std::vector<std::string> arguments = {"zenity", "--file-selection", "--separator=\n"};
  if (request.save) {
    arguments.push_back("--save");
    arguments.push_back("--confirm-overwrite");
    arguments.push_back("--file-filter=All files | *");
    std::string start = request.folder;
    if (!start.empty() && !start.ends_with('/')) start += '/';
    if (request.suggested_name) start += *request.suggested_name;
    if (!start.empty()) arguments.push_back("--filename=" + start);
  } else {
    if (request.folders) arguments.push_back("--directory");
    if (request.multiple) arguments.push_back("--multiple");
  }
  if (request.accept_label) arguments.push_back("--ok-label=" + *request.accept_label);
  if (request.parent_x_window != 0) {
    arguments.push_back("--modal");
    arguments.push_back(fmt::format("--attach=0x{:x}", request.parent_x_window));
  }
  return arguments;
}

base::Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialogRequest& request,
                                                                      const std::function<bool()>& cancelled) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return base::Error::from_errno(errno).context("start the file chooser");
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);

  std::vector<std::string> arguments = file_dialog_arguments(request);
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
  if (ended_by_us) return std::optional<std::vector<std::string>>();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::vector<std::string> paths = split_lines(output);
    if (paths.empty()) return std::optional<std::vector<std::string>>();
    return std::optional<std::vector<std::string>>(std::move(paths));
  }
  // 1: cancelled or closed; 5: timed out.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 5))
    return std::optional<std::vector<std::string>>();
  return base::Error(fmt::format("the file chooser failed (status {})", status));
}

}  // namespace host::shell
