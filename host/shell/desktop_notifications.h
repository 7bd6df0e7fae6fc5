#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace host::shell {

// One notification as the desktop's notification server (org.freedesktop.Notifications on
// the session bus) shows it.
struct DesktopNotification {
  std::string app_name;
  // The program's desktop entry, without ".desktop": how the server knows whose it is.
  std::string desktop_entry;
  // The server's id of the notification this one takes the place of; 0 for a new one.
  uint32_t replaces_id = 0;
  std::string summary;
  // Plain text: escaped for a server that reads markup in bodies.
  std::string body;
  // Keys and labels of the buttons, in order; the key "default" is the notification itself.
  std::vector<std::pair<std::string, std::string>> actions;
};

// The server's id of a notification and the key of the action the user chose on it.
using ActionInvoked = std::function<void(uint32_t id, const std::string& action_key)>;

// A connection to the notification server, opened on first use (again on the next use when
// that failed), on a thread of its own. Chosen actions reach the callback on that thread,
// only from the server's own name.
class DesktopNotifications {
 public:
  explicit DesktopNotifications(ActionInvoked on_action);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows it (silently) and answers the server's id for it.
  base::Result<uint32_t> notify(const DesktopNotification& notification);
  base::Result<void> close(uint32_t id);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace host::shell
