#include "host/win/power_setting.h"

#include <cstring>

#include "host/win/message_loop.h"
#include "host/win/messages.h"

namespace host::win {

PowerSetting PowerSetting::of(Guid setting, uint32_t value) {
  PowerSetting made{setting, sizeof value, {}};
  std::memcpy(made.data.data(), &value, sizeof value);
  return made;
}

std::optional<uint32_t> PowerSetting::value() const {
  uint32_t read = 0;
  if (data_length != sizeof read) return std::nullopt;
  std::memcpy(&read, data.data(), sizeof read);
  return read;
}

base::Result<void> post_power_event(WindowHandle window, uint64_t event) {
  return post_message(window, msg::power_broadcast, event, 0);
}

base::Result<void> post_power_saving_status(WindowHandle window, bool saving) {
  static const PowerSetting saving_on = PowerSetting::of(power_saving_status, 1);
  static const PowerSetting saving_off = PowerSetting::of(power_saving_status, 0);
  return post_message(window, msg::power_broadcast, msg::power_setting_change,
                      (saving ? saving_on : saving_off).as_lparam());
}

}  // namespace host::win
