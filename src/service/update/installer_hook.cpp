#include "src/service/update/installer_hook.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "base/log.h"
#include "host/shell/unique_fd.h"
#include "src/desktop/platform/autostart.h"
#include "src/service/update/log_target.h"
#include "src/service/update/start_program.h"

namespace kivora::update {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_restarted_after_update{false};

// How long the helper waits for the program to end before it gives the update up.
constexpr int kExitWaitMillis = 120'000;

bool wait_for_exit(pid_t pid) {
  host::shell::UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (!fd) return errno == ESRCH;
  pollfd watch{fd.get(), POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&watch, 1, kExitWaitMillis);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// The helper's work; the exit code of the helper process.
int apply_after_exit(const std::vector<std::string>& arguments, size_t at) {
  // {pid} {version} --restart|--no-restart -- {arguments...}
  if (arguments.size() < at + 4 || arguments[at + 3] != "--") return 2;
  pid_t pid = 0;
  const std::string& pid_text = arguments[at];
  if (std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid).ec != std::errc() || pid <= 0) return 2;
  const std::string& version = arguments[at + 1];
  const bool restart = arguments[at + 2] == "--restart";
  if (!parse_version(version)) return 2;

  if (!wait_for_exit(pid)) return 1;
  auto program = running_program();
  if (!program.ok()) return 1;
  auto installation = find_installation(*program);
  if (!installation.ok()) return 1;
  const bool applied = apply_staged_update(*installation, version).ok();
  if (restart) {
    // The restarted program finds the update still pending when it did not apply.
    std::vector<std::string> restart_arguments = {"--kivora-restarted", version};
    restart_arguments.insert(restart_arguments.end(), arguments.begin() + static_cast<long>(at) + 4, arguments.end());
    if (!start_program(installation->program(), restart_arguments).ok()) return 1;
  }
  return applied ? 0 : 1;
}

}  // namespace

base::Result<void> apply_staged_update(const Installation& installation, const std::string& version) {
  const fs::path staged = installation.staged_dir(version);
  if (!fs::is_regular_file(staged / kProgramName)) return base::Error(fmt::format("update {} is not staged", version));
  const fs::path app = installation.app_dir();
  const fs::path old = installation.root / (std::string(kAppFolder) + ".old");
  std::error_code error;
  fs::remove_all(old, error);
  fs::rename(app, old, error);
  if (error) return base::Error(fmt::format("rename to {}: {}", old.string(), error.message()));
  fs::rename(staged, app, error);
  if (error) {
    base::Error failed(fmt::format("rename to {}: {}", app.string(), error.message()));
    fs::rename(old, app, error);
    return failed;
  }
  TRY(write_marker(installation.root, version));
  // The old program may still be running as this helper; its files go all the same.
  fs::remove_all(old, error);
  return {};
}

void handle_installer_arguments(const std::vector<std::string>& arguments, const InstallerCallbacks& callbacks) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--kivora-apply-update") std::exit(apply_after_exit(arguments, i + 1));
    if (arguments[i] == "--kivora-uninstall") {
      if (callbacks.before_uninstall) callbacks.before_uninstall();
      std::exit(0);
    }
  }
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--kivora-restarted" && callbacks.restarted) callbacks.restarted(arguments[i + 1]);
  }
}

void run_installer_hook(const std::vector<std::string>& arguments) {
  InstallerCallbacks callbacks;
  callbacks.before_uninstall = [] { platform::uninstall_hook(""); };
  callbacks.restarted = [](const std::string& version) {
    LOG_INFO(kLogTarget, "restarted into {}", version);
    g_restarted_after_update = true;
  };
  handle_installer_arguments(arguments, callbacks);
}

bool restarted_after_update() { return g_restarted_after_update; }

}  // namespace kivora::update
