#include "framework_windows/appearance_watch.h"

#include <mutex>
#include <shared_mutex>

#include "base/log.h"
#include "framework_windows/log_targets.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"

namespace brix_windows {

namespace {

// What the windows' setting-change handling reads: it stays valid for as long as the process.
constexpr char kImmersiveColorSet[] = "ImmersiveColorSet";

}  // namespace

base::Result<std::unique_ptr<host::shell::DesktopSettingsWatch>> watch_color_scheme(
    std::weak_ptr<WindowHandleList> windows) {
  return host::shell::DesktopSettingsWatch::start(
      [windows = std::move(windows)](const std::string& name_space, const std::string& key) {
        if (name_space != "org.freedesktop.appearance" || key != "color-scheme") return;
        std::shared_ptr<WindowHandleList> open = windows.lock();
        if (!open) return;
        std::shared_lock guard(open->lock);
        for (const auto& entry : open->entries) {
          auto posted = host::win::post_message(entry->window, host::win::msg::setting_change, 0,
                                                reinterpret_cast<int64_t>(kImmersiveColorSet));
          if (!posted.ok())
            LOG_ERROR(kPlatformLog, "unable to tell a window of the color scheme: {}", posted.error().to_string());
        }
      });
}

}  // namespace brix_windows
