#include "host/shell/shell_open.h"

#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "host/shell/spawn_program.h"

namespace host::shell {

base::Result<void> open_with_desktop(std::string_view target) {
  // The opener would read a leading "-" as one of its options.
  if (target.starts_with('-')) return base::Error("refused to open a target that starts with \"-\"");
  const pid_t pid = TRY(spawn_program("xdg-open", {std::string(target)}, {.search_path = true}));
  // Collects the opener's exit so that it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace host::shell
