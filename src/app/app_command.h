#pragma once

// The messages of the coordinator's command channel: what the tray, the settings window, the UI
// store, the widget and the coordinator's own tasks ask of it. The code of a command is its
// position in AppCommand::Value, one byte from 0 to 15.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "src/runtime/channel.h"

namespace kivora::app {

// What a ConfigChanged command says changed.
enum class ConfigChange : uint8_t {
  Sources = 0,      // the source selection and what goes with it: a forced refresh
  Timers = 1,       // refresh_minutes or rotate_minutes
  Display = 2,      // only what is shown
  Concurrency = 3,  // the number of parallel downloads
};

// The counts a finished refresh reports; the first is the feeds fetched successfully.
struct RefreshSummary {
  uint64_t feeds_ok = 0;
  uint64_t feeds_total = 0;
  uint64_t images = 0;
  uint64_t new_wallpapers = 0;

  friend bool operator==(const RefreshSummary&, const RefreshSummary&) = default;
};

namespace command {

struct RefreshNow {};
struct NextWallpaper {};
struct ShowWallpaper {
  std::string key;  // an item key (wallpaper_item.h)
};
struct ConfigChanged {
  ConfigChange kind = ConfigChange::Sources;
};
struct WidgetExpanded {
  bool expanded = false;
};
struct RefreshProgress {
  uint64_t refresh_id = 0;
  bool check = false;  // a wallpaper image arrived: a wallpaper may be set when none is
};
struct RefreshFinished {
  uint64_t refresh_id = 0;
  RefreshSummary summary;
};
struct StartSignIn {};
struct CancelSignIn {};
struct SignOut {};
struct AccountChanged {};
struct ReloadAccount {};
struct CreateCustomSubscriptions {};
struct SetCustomSubscriptionEnabled {
  int64_t id = 0;
  bool enabled = false;
};
struct DeleteCustomSubscription {
  int64_t id = 0;
};
struct ImportFeed {
  std::string address;
};

}  // namespace command

struct AppCommand {
  using Value = std::variant<command::RefreshNow, command::NextWallpaper, command::ShowWallpaper,
                             command::ConfigChanged, command::WidgetExpanded, command::RefreshProgress,
                             command::RefreshFinished, command::StartSignIn, command::CancelSignIn, command::SignOut,
                             command::AccountChanged, command::ReloadAccount, command::CreateCustomSubscriptions,
                             command::SetCustomSubscriptionEnabled, command::DeleteCustomSubscription,
                             command::ImportFeed>;
  static_assert(std::variant_size_v<Value> == 16);

  Value value;

  uint8_t code() const { return static_cast<uint8_t>(value.index()); }

  // The coordinator's channel: unbounded, sending never waits and fails only once the
  // coordinator has ended.
  static std::pair<rt::Sender<AppCommand>, rt::Receiver<AppCommand>> channel() {
    return rt::unbounded_channel<AppCommand>();
  }
};

using CommandSender = rt::Sender<AppCommand>;

}  // namespace kivora::app
