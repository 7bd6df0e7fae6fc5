#include "src/app/app_shared.h"

#include "src/core/config/config_file.h"
#include "src/runtime/blocking.h"

namespace kivora::app {
namespace {

rt::Async<void> save_on_blocking_pool(std::shared_ptr<store::SaveLock> save_lock, StateSnapshot snapshot) {
  auto save = [save_lock = std::move(save_lock), snapshot = std::move(snapshot)]() mutable {
    save_lock->save(std::move(snapshot));
  };
  auto saving = rt::spawn_blocking(std::move(save));
  // A save that throws is reported as a panic where it ran, and one a stopping run time no longer
  // takes leaves the state for the save at exit: the waiter has nothing left to do with either.
  static_cast<void>(co_await std::move(saving));
}

}  // namespace

AppShared::AppShared(AppSharedParts parts)
    : runtime(std::move(parts.runtime)),
      state(std::make_shared<base::Locked<State>>(std::move(parts.state))),
      commands(std::move(parts.commands)),
      account_client(std::move(parts.account_client)),
      refresh_generation(std::make_shared<std::atomic<uint64_t>>(0)),
      account(std::move(parts.account)),
      http_client(std::move(parts.http_client)),
      config(std::move(parts.config)),
      launched_at_login(parts.launched_at_login),
      files(std::move(parts.files)),
      services(std::move(parts.services)) {}

Config config_snapshot(AppShared& shared) { return shared.config.copy(); }

void save_state(AppShared& shared, State& state) {
  StateSnapshot snapshot = store::serialize_state(state);
  shared.runtime.spawn(save_on_blocking_pool(shared.files.state_save, std::move(snapshot))).detach();
}

void save_config(const AppShared& shared, const Config& config) { config::save_file(config, shared.files.config_file); }

std::string request_language(const Config& config) { return std::string(i18n::language_code(config.language)); }

}  // namespace kivora::app
