#pragma once

// The update framework's start-up handler: the first thing the program does with its
// arguments. An ordinary start returns at once; a start by the framework for one of its own
// events does that event's work and ends the process:
//
//   --kivora-apply-update {pid} {version} --restart|--no-restart -- {arguments...}
//       (started from the program an update is for) waits for process {pid} to end, puts
//       updates/{version} in place of app/ and, with --restart, starts the program with
//       "--kivora-restarted {version}" and the arguments
//   --kivora-uninstall
//       (the uninstaller, before it removes the installation) runs `before_uninstall`
//
// A start with "--kivora-restarted {version}" runs `restarted` and goes on.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/service/update/installation.h"

namespace kivora::update {

struct InstallerCallbacks {
  std::function<void()> before_uninstall;
  std::function<void(const std::string& version)> restarted;
};

void handle_installer_arguments(const std::vector<std::string>& arguments, const InstallerCallbacks& callbacks);

// The program's own handler: before an uninstall it turns autostart off; after a restart
// into a new version it logs "restarted into {version}" and notes it for init().
void run_installer_hook(const std::vector<std::string>& arguments);

// Whether this run was started by the framework into a new version.
bool restarted_after_update();

// Puts the staged update in place of the installed program and records its version; on
// failure the installed program stays as it was.
base::Result<void> apply_staged_update(const Installation& installation, const std::string& version);

}  // namespace kivora::update
