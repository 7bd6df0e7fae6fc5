#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "base/unique_function.h"
#include "framework/platform/system_notification.h"
#include "framework/scheduler/executor.h"
#include "framework/scheduler/task.h"

namespace host::shell {
class DesktopNotifications;
}

namespace brix_windows {

inline constexpr const char* kNotificationsLog = "brix_windows::system_notifications";

// Who the notifications come from.
struct AppIdentity {
  std::string id;
  std::string display_name;
};

// The platform's system notifications, shown by the desktop's notification server. A
// notification's id maps to the server's id of what was last shown under it, so that a new
// one takes its place and a dismissal closes it. The user's choices arrive on the server's
// thread and reach the activation callback through a main-thread task.
class SystemNotifications {
 public:
  explicit SystemNotifications(brix::ForegroundExecutor main_thread);
  ~SystemNotifications();
  SystemNotifications(const SystemNotifications&) = delete;
  SystemNotifications& operator=(const SystemNotifications&) = delete;

  void set_app_identity(std::string_view id, std::string_view display_name);
  // Failures are logged, never returned.
  void show(brix::SystemNotification notification);
  void dismiss(std::string_view id);
  // The first registration starts the delivery; choices made before it wait for it.
  void on_activated(base::UniqueFunction<void(brix::NotificationActivation)> callback);

  struct Activations;

 private:
  base::Result<void> show_with_identity(const AppIdentity& identity, brix::SystemNotification notification);

  brix::ForegroundExecutor main_thread_;
  std::optional<AppIdentity> identity_;
  std::shared_ptr<Activations> activations_;
  std::optional<brix::Task<void>> activation_task_;
  // Made on the first show: its connection and thread are paid for only when used.
  std::unique_ptr<host::shell::DesktopNotifications> server_;
};

}  // namespace brix_windows
