#pragma once

// The program from its first step to its exit: the log, the installer framework's arguments,
// the single instance, the configuration and the saved state, the run time with the
// coordinator and the update loop, then the main thread given to the user interface until
// quit, and on the way back the run time stopped and the state saved.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/shell/single_instance.h"
#include "src/service/account/account_client.h"
#include "src/app/app_shared.h"
#include "src/core/config/config.h"
#include "src/service/update/update_shared.h"

namespace kivora {

// What the entry point moves into the launch on the main thread.
struct LaunchArgs {
  Config config;  // as loaded and repaired; it seeds the UI
  std::shared_ptr<app::AppShared> shared;
  std::shared_ptr<update::UpdateShared> updates;
  std::shared_ptr<update::UpdateUi> update_ui;
  // The signal a second start sends; none when it could not be set up.
  std::shared_ptr<host::shell::ActivationEvent> activation;
  bool show_widget = false;
  bool autostarted = false;    // "--autostart" was on the command line
  bool has_any_source = false;  // at least one usable feed source at start
};

// The way back: logs "quit", stops the run time (two seconds for the blocking work already
// running) and saves the state. Only its first call does so; a session end reaches it from
// inside the message loop, after which the process ends at once.
using ShutDown = std::function<void()>;

// The parts of the run that differ between the desktop program and its tests.
struct RunHooks {
  // Called before the first thread of the process starts.
  std::function<void()> before_threads;
  // The account client with the stored session and the feed clients around it.
  std::function<base::Result<account::AccountClients>(uint32_t concurrency)> account_client;
  // Gives the main thread to the user interface and returns after quit.
  std::function<void(LaunchArgs args, const ShutDown& shut_down)> run_ui;
};

// "--autostart", exactly, anywhere after the program path.
bool launched_with_autostart(const std::vector<std::string>& arguments);

// `arguments` is the whole command line, the program path first. An error ends start-up:
// nothing is saved and the program exits with code 1.
base::Result<void> run(const std::vector<std::string>& arguments, const RunHooks& hooks);

}  // namespace kivora
