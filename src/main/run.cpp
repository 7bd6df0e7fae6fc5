#include "src/main/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

#include "base/log.h"
#include "base/log_failure.h"
#include "kivora_version.h"
#include "src/app/coordinator.h"
#include "src/core/config/config_file.h"
#include "src/core/logging/logger.h"
#include "src/core/paths/leftover_temporaries.h"
#include "src/core/paths/paths.h"
#include "src/core/store/load.h"
#include "src/core/store/save_lock.h"
#include "src/desktop/platform/single_instance.h"
#include "src/main/bridge_update_ui.h"
#include "src/main/log_target.h"
#include "src/main/program_services.h"
#include "src/runtime/runtime.h"
#include "src/service/net/net_clients.h"
#include "src/service/update/installer_hook.h"
#include "src/service/update/update_loop.h"

namespace kivora {
namespace {

// Start-up errors end the program; they go to the log as well as to the error stream.
base::Error start_up_failed(base::Error error) {
  base::log_error(kLogTarget, "start-up failed", error);
  return error;
}

// Without a session the account's copies in the state are stale; with one, the stored
// status seeds the client until the service confirms it.
void clean_up_account(State& state, account::AccountClient& account) {
  // A session store that has not answered yet says nothing of the member's data: the late
  // answer is handled as an account change.
  if (!account.session_known()) return;
  if (!account.is_signed_in()) {
    state.account.reset();
    state.custom_subscriptions.clear();
    state.custom_catalog.reset();
  } else if (state.account) {
    account.restore_status(*state.account);
  }
}

// Runs the shut-down once, on whichever road comes first.
class ShutDownOnce {
 public:
  ShutDownOnce(std::unique_ptr<rt::Runtime> runtime, std::shared_ptr<base::Locked<State>> state,
               std::shared_ptr<store::SaveLock> save_lock)
      : runtime_(std::move(runtime)), state_(std::move(state)), save_lock_(std::move(save_lock)) {}

  void operator()() {
    if (done_.exchange(true)) return;
    LOG_INFO(kLogTarget, "quit");
    runtime_->shutdown(std::chrono::seconds(2));
    auto state = state_->lock();
    save_lock_->save(store::serialize_state(*state));
  }

 private:
  std::atomic<bool> done_{false};
  std::unique_ptr<rt::Runtime> runtime_;
  std::shared_ptr<base::Locked<State>> state_;
  std::shared_ptr<store::SaveLock> save_lock_;
};

// The arguments after the program's own path.
std::vector<std::string> program_arguments(const std::vector<std::string>& command_line) {
  if (command_line.empty()) return {};
  return std::vector<std::string>(std::next(command_line.begin()), command_line.end());
}

}  // namespace

bool launched_with_autostart(const std::vector<std::string>& arguments) {
  const std::vector<std::string> given = program_arguments(arguments);
  return std::find(given.begin(), given.end(), "--autostart") != given.end();
}

base::Result<void> run(const std::vector<std::string>& arguments, const RunHooks& hooks) {
  logging::init();
  update::run_installer_hook(program_arguments(arguments));

  std::optional<platform::InstanceGuard> instance = platform::single_instance();
  if (!instance) {
    LOG_INFO(kLogTarget, "already running; asked it to open settings");
    return {};
  }
  LOG_INFO(kLogTarget, "kivora {} starting (brix-kit)", kVersion);
  const bool autostarted = launched_with_autostart(arguments);
  // Only now that no other run can be saving, and before this run's first save.
  if (const size_t removed = paths::remove_leftover_temporaries(paths::init()); removed > 0) {
    LOG_INFO(kLogTarget, "removed {} temporary files left by an interrupted save", removed);
  }
  Config config = config::load();
  State state = store::load();

  if (hooks.before_threads) hooks.before_threads();
  base::Result<std::unique_ptr<rt::Runtime>> made_runtime = rt::Runtime::create();
  if (!made_runtime.ok()) return start_up_failed(std::move(made_runtime).error().context("asynchronous run time"));
  std::unique_ptr<rt::Runtime> runtime = std::move(made_runtime).take();

  auto [commands, command_receiver] = app::AppCommand::channel();
  std::shared_ptr<update::UpdateShared> updates = update::init(config.site_url, runtime->handle());
  auto update_ui = std::make_shared<BridgeUpdateUi>();

  base::Result<account::AccountClients> made_account = hooks.account_client(config.concurrency);
  if (!made_account.ok()) return start_up_failed(std::move(made_account).error());
  account::AccountClients account = std::move(made_account).take();

  Config shared_config = config;
  clean_up_account(state, *account.account);
  auto save_lock = std::make_shared<store::SaveLock>(paths::state_file());
  auto shared = std::make_shared<app::AppShared>(app::AppSharedParts{
      .runtime = runtime->handle(),
      .state = std::move(state),
      .config = std::move(shared_config),
      .commands = std::move(commands),
      .account_client = account.net,
      .account = account.account,
      .http_client = net::http_client_new(),
      .launched_at_login = autostarted,
      .files = {.config_file = paths::config_file(), .cache_dir = paths::cache_dir(), .state_save = save_lock},
      .services = program_services(account.account, save_lock, updates, update_ui),
  });
  update_ui->attach(shared);
  account.account->on_late_session(
      [commands = shared->commands] { commands.send(app::AppCommand{app::command::AccountChanged{}}); });

  runtime->handle().spawn(app::app_coordinator_loop(shared, std::move(command_receiver))).detach();
  runtime->handle().spawn(update::update_loop(updates, update_ui)).detach();

  bool has_any_source;
  {
    auto locked = shared->state->lock();
    has_any_source = config.has_active_sources(locked->custom_subscriptions);
  }
  const bool show_widget = config.show_widget;
  ShutDownOnce shut_down(std::move(runtime), shared->state, save_lock);
  hooks.run_ui(
      LaunchArgs{
          .config = std::move(config),
          .shared = shared,
          .updates = std::move(updates),
          .update_ui = std::move(update_ui),
          .activation = std::move(instance->activation),
          .show_widget = show_widget,
          .autostarted = autostarted,
          .has_any_source = has_any_source,
      },
      [&shut_down] { shut_down(); });
  shut_down();
  return {};
}

}  // namespace kivora
