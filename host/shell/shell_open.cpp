#include "host/shell/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

extern char** environ;

namespace host::shell {

base::Result<void> open_with_desktop(std::string_view target) {
  // The opener would read a leading "-" as one of its options.
  if (target.starts_with('-')) return base::Error("refused to open a target that starts with \"-\"");
  std::string program = "xdg-open";
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) return base::Error::from_errno(error).context("start xdg-open");
  // Collects the opener's exit so that it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace host::shell
