#pragma once

// The shared context: built once by the entry point, held by counted handles by the
// coordinator, every task it starts, the tray and the UI store. Each changing field has its own
// short lock, held only to copy, swap or update and never across a wait. Where two are held
// together the order is fixed: `state` before `config`, the refresh slot before `config`,
// `custom_form` before `state`.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/fx_hash.h"
#include "base/locked.h"
#include "host/shell/wallpaper_image.h"
#include "src/service/account/account_client.h"
#include "src/app/app_command.h"
#include "src/app/app_services.h"
#include "src/app/custom_form.h"
#include "src/core/config/config.h"
#include "src/service/net/http_client.h"
#include "src/service/net/net_clients.h"
#include "src/runtime/task.h"
#include "src/core/store/save_lock.h"
#include "src/core/store/state.h"

namespace kivora::app {

struct WallpaperStatus {
  bool ok = false;  // the last wallpaper (or, at start, backdrop) succeeded
  uint32_t source_width = 0;
  uint32_t source_height = 0;
};

struct RefreshSlot {
  std::optional<rt::JoinHandle<void>> task;  // the running refresh
  uint64_t id = 0;
};

// A device sign-in in progress.
struct SignInSlot {
  std::string code;  // the user code, once it arrived
  std::optional<rt::JoinHandle<void>> task;
  uint32_t status = 0;  // how the last sign-in ended (account::SignInStatus)
  // Which sign-in the slot belongs to, and the last one that ended: a replaced or cancelled
  // sign-in writes nothing more.
  uint64_t attempt = 0;
  uint64_t ended = 0;
};

struct ImportStatus {
  std::string error;
  std::string result;
  bool busy = false;
};

// Where the coordinator keeps its files.
struct AppFiles {
  std::filesystem::path config_file;
  std::filesystem::path cache_dir;
  std::shared_ptr<store::SaveLock> state_save;
};

// What the entry point builds the context from.
struct AppSharedParts {
  rt::Handle runtime;
  State state;
  Config config;
  CommandSender commands;
  net::NetClients account_client;
  std::shared_ptr<account::AccountClient> account;
  std::shared_ptr<net::HttpClient> http_client;
  bool launched_at_login = false;
  AppFiles files;
  AppServices services;
};

struct AppShared {
  explicit AppShared(AppSharedParts parts);
  AppShared(const AppShared&) = delete;
  AppShared& operator=(const AppShared&) = delete;

  // Where the context's tasks run.
  const rt::Handle runtime;
  const std::shared_ptr<base::Locked<State>> state;
  const CommandSender commands;
  // The feed and download clients, the download limiter and the account's authorisation.
  const net::NetClients account_client;
  // Each refresh takes the next number as its id; the first is 1.
  const std::shared_ptr<std::atomic<uint64_t>> refresh_generation;
  const std::shared_ptr<account::AccountClient> account;
  const std::shared_ptr<net::HttpClient> http_client;
  base::Locked<Config> config;
  // The blurred backdrop (RGBA) of the current wallpaper.
  base::Locked<std::optional<host::shell::PixelBuffer>> backdrop;
  base::Locked<WallpaperStatus> wallpaper_status;
  base::Locked<RefreshSlot> refresh;
  // Group keys that the Designers page toggled open.
  base::Locked<base::FxHashSet<std::string>> ui_toggles;
  base::Locked<SignInSlot> sign_in;
  base::Locked<CustomForm> custom_form;
  base::Locked<ImportStatus> import_status;
  // Raised, under the state's lock, whenever a list of custom subscriptions from the service
  // replaces the stored one: a load that started before keeps its older list to itself.
  std::atomic<uint64_t> custom_list_version{0};
  const bool launched_at_login;
  const AppFiles files;
  const AppServices services;
};

// A copy of the live configuration, its lock released at once.
Config config_snapshot(AppShared& shared);

// Takes a snapshot of the state, whose lock the caller holds, and saves it on the blocking pool
// without waiting.
void save_state(AppShared& shared, State& state);

// Writes config.json; the caller holds the configuration's lock. A failure is logged.
void save_config(const AppShared& shared, const Config& config);

// The language code of the service's requests: "en", "zh-CN" or "ja".
std::string request_language(const Config& config);

}  // namespace kivora::app
