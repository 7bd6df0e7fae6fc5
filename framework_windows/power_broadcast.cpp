#include "framework_windows/power_broadcast.h"

#include "base/log.h"
#include "framework_windows/log_targets.h"
#include "host/win/messages.h"
#include "host/win/power_setting.h"

namespace brix_windows {

namespace {

namespace win = host::win;
using host::shell::PowerEvent;

base::Result<void> post(win::WindowHandle platform_window, PowerEvent event) {
  switch (event) {
    case PowerEvent::suspending:
      return win::post_power_event(platform_window, win::msg::power_suspend);
    case PowerEvent::resumed:
      return win::post_power_event(platform_window, win::msg::power_resume_automatic);
    case PowerEvent::battery_saver_on:
      return win::post_power_saving_status(platform_window, true);
    case PowerEvent::battery_saver_off:
      return win::post_power_saving_status(platform_window, false);
  }
  return {};
}

void battery_saver_changed(WindowsPlatformState& state, const win::PowerSetting* setting) {
  if (!setting || setting->setting != win::power_saving_status) return;
  std::optional<uint32_t> value = setting->value();
  if (!value || *value > 1) return;
  const bool saving = *value == 1;
  if (saving == state.battery_saver) return;
  state.battery_saver = saving;
  state.power_saving.call();
}

}  // namespace

void announce_power_event(win::WindowHandle platform_window, PowerEvent event) {
  if (auto posted = post(platform_window, event); !posted.ok()) {
    LOG_ERROR(kPlatformLog, "unable to announce a power event: {}", posted.error().to_string());
  }
}

int64_t handle_power_broadcast(WindowsPlatformState& state, uint64_t event, int64_t lparam) {
  switch (event) {
    case win::msg::power_setting_change:
      battery_saver_changed(state, win::PowerSetting::from_lparam(lparam));
      break;
    case win::msg::power_resume_automatic:
      state.resume.call();
      break;
    case win::msg::power_suspend:
      state.suspend.call();
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace brix_windows
