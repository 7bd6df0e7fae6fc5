#include "framework_windows/system_notifications.h"

#include <deque>
#include <mutex>

#include "base/log.h"
#include "framework/scheduler/future.h"
#include "host/shell/desktop_notifications.h"

namespace brix_windows {

namespace {

// The action key with which the server reports a click on the notification itself.
constexpr const char* kBodyAction = "default";

}  // namespace

// Shared by the server's thread, which reports choices, and the main thread.
struct SystemNotifications::Activations {
  std::mutex mutex;
  // Under the lock: what was chosen and not yet delivered, the waker of the delivering task,
  // and the notification id of each server id shown now.
  std::deque<brix::NotificationActivation> chosen;
  std::optional<brix::Waker> waker;
  std::unordered_map<uint32_t, std::string> id_of_server_id;

  // Main thread only.
  std::unordered_map<std::string, uint32_t> shown;
  std::optional<base::UniqueFunction<void(brix::NotificationActivation)>> callback;
  uint64_t callback_generation = 0;

  // On the server's thread: a choice on something this program did not show (or no longer
  // shows) is dropped.
  void report(uint32_t server_id, const std::string& key) {
    std::optional<brix::Waker> wake;
    {
      std::lock_guard lock(mutex);
      auto found = id_of_server_id.find(server_id);
      if (found == id_of_server_id.end()) return;
      std::optional<std::string> arguments;
      if (key != kBodyAction && !key.empty()) arguments = key;
      chosen.push_back({brix::SharedString(found->second), std::move(arguments)});
      wake = std::exchange(waker, std::nullopt);
    }
    if (wake) std::move(*wake).wake();
  }

  void remember(const std::string& id, uint32_t server_id) {
    if (auto old = shown.find(id); old != shown.end()) forget_server_id(old->second);
    shown[id] = server_id;
    std::lock_guard lock(mutex);
    id_of_server_id[server_id] = id;
  }

  void forget_server_id(uint32_t server_id) {
    std::lock_guard lock(mutex);
    id_of_server_id.erase(server_id);
  }

  // On the main thread: hands each waiting choice to the callback; a callback stored while
  // it runs takes its place.
  brix::Poll<brix::Unit> deliver(const brix::Waker& waker_now) {
    for (;;) {
      std::optional<brix::NotificationActivation> next;
      {
        std::lock_guard lock(mutex);
        if (chosen.empty()) {
          waker = waker_now;
          return std::nullopt;
        }
        next = std::move(chosen.front());
        chosen.pop_front();
      }
      if (!callback) continue;
      auto running = std::move(*callback);
      callback.reset();
      const uint64_t generation = callback_generation;
      running(std::move(*next));
      if (callback_generation == generation) callback = std::move(running);
    }
  }
};

SystemNotifications::SystemNotifications(brix::ForegroundExecutor main_thread)
    : main_thread_(std::move(main_thread)), activations_(std::make_shared<Activations>()) {}

SystemNotifications::~SystemNotifications() {
  // The server's thread ends first, so that nothing reports into what goes next.
  server_.reset();
}

void SystemNotifications::set_app_identity(std::string_view id, std::string_view display_name) {
  identity_ = AppIdentity{std::string(id), std::string(display_name)};
}

void SystemNotifications::show(brix::SystemNotification notification) {
  if (!identity_) {
    LOG_WARN(kNotificationsLog,
             "cannot show a system notification without an app identity; call `App::set_app_identity` during startup");
    return;
  }
  if (auto shown = show_with_identity(*identity_, std::move(notification)); !shown.ok()) {
    LOG_ERROR(kNotificationsLog, "{}", shown.error().to_string());
  }
}

base::Result<void> SystemNotifications::show_with_identity(const AppIdentity& identity,
                                                           brix::SystemNotification notification) {
  if (!server_) {
    server_ = std::make_unique<host::shell::DesktopNotifications>(
        [activations = activations_](uint32_t server_id, const std::string& key) {
          activations->report(server_id, key);
        });
  }
  host::shell::DesktopNotification request;
  request.app_name = identity.display_name;
  request.desktop_entry = identity.id;
  std::string id(notification.id.view());
  if (auto old = activations_->shown.find(id); old != activations_->shown.end()) request.replaces_id = old->second;
  request.summary = std::string(notification.title.view());
  request.body = std::string(notification.body.view());
  request.actions.emplace_back(kBodyAction, "");
  for (const brix::SystemNotificationAction& action : notification.actions) {
    request.actions.emplace_back(std::string(action.id.view()), std::string(action.label.view()));
  }
  uint32_t server_id = TRY(server_->notify(request));
  activations_->remember(id, server_id);
  return {};
}

void SystemNotifications::dismiss(std::string_view id) {
  auto found = activations_->shown.find(std::string(id));
  if (found == activations_->shown.end()) return;
  const uint32_t server_id = found->second;
  activations_->shown.erase(found);
  activations_->forget_server_id(server_id);
  if (!server_) return;
  if (auto closed = server_->close(server_id); !closed.ok()) {
    LOG_WARN(kNotificationsLog, "failed to dismiss system notification: {}", closed.error().to_string());
  }
}

void SystemNotifications::on_activated(base::UniqueFunction<void(brix::NotificationActivation)> callback) {
  activations_->callback = std::move(callback);
  ++activations_->callback_generation;
  if (activation_task_) return;
  activation_task_ = main_thread_.spawn(
      brix::poll_fn([activations = activations_](const brix::Waker& waker) { return activations->deliver(waker); }));
}

}  // namespace brix_windows
