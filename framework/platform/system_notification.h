#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/support/shared_string.h"

namespace brix {

// A button of a system notification: its id comes back when it is chosen.
struct SystemNotificationAction {
  SharedString id;
  SharedString label;
};

// A notification the system shows outside the application's windows. Its id names it for
// replacement and dismissal and comes back with every activation.
struct SystemNotification {
  SharedString id;
  SharedString title;
  SharedString body;
  std::vector<SystemNotificationAction> actions;
};

// The user chose a notification: its body (no arguments) or one of its buttons (that
// button's id).
struct NotificationActivation {
  SharedString notification_id;
  std::optional<std::string> arguments;
  friend bool operator==(const NotificationActivation&, const NotificationActivation&) = default;
};

}  // namespace brix
