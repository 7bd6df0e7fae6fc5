#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "host/win/types.h"

namespace host::win {

// A 128-bit identifier, in the order of its text form {data1-data2-data3-data4}.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
  friend bool operator==(const Guid&, const Guid&) = default;
};

// The battery saver: 1 while the system saves power, 0 while it does not.
inline constexpr Guid power_saving_status{0xE00958C0, 0xC213, 0x4ACE, {0xAC, 0x77, 0xFE, 0xCC, 0xED, 0x2E, 0xEE, 0xA5}};

// What msg::power_broadcast with msg::power_setting_change points at: the setting that
// changed and its new value, `data_length` bytes of `data`.
struct PowerSetting {
  Guid setting;
  uint32_t data_length = 0;
  std::array<uint8_t, 4> data{};

  static PowerSetting of(Guid setting, uint32_t value);
  // The value when it is 32 bits long.
  std::optional<uint32_t> value() const;

  int64_t as_lparam() const { return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)); }
  static const PowerSetting* from_lparam(int64_t lparam) {
    return reinterpret_cast<const PowerSetting*>(static_cast<intptr_t>(lparam));
  }
};

// Posts msg::power_broadcast to a window of any thread: a suspend or a resume
// (msg::power_suspend, msg::power_resume_automatic).
base::Result<void> post_power_event(WindowHandle window, uint64_t event);
// Posts the battery saver's new state to a window of any thread. What the message points at
// lives as long as the process, so it can wait in the queue.
base::Result<void> post_power_saving_status(WindowHandle window, bool saving);

}  // namespace host::win
