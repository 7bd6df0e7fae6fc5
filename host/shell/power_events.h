#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"

namespace host::shell {

enum class PowerEvent : uint8_t {
  suspending,         // the system is about to sleep
  resumed,            // the system woke up again
  battery_saver_on,   // the power saver profile became active
  battery_saver_off,  // another profile became active
};

// The system's power events, as logind and the power profiles daemon announce them on the
// system bus. The bus connection lives on a thread of its own and is opened on first use
// (again on the next use when that failed); events reach the callback on that thread.
class PowerEvents {
 public:
  using Callback = std::function<void(PowerEvent)>;
  // One active subscription.
  struct Watch {
    uint32_t id = 0;
  };

  explicit PowerEvents(Callback callback);
  // Ends every watch still active and the thread.
  ~PowerEvents();
  PowerEvents(const PowerEvents&) = delete;
  PowerEvents& operator=(const PowerEvents&) = delete;

  // Whether the power saver profile is active now.
  base::Result<bool> battery_saver();
  // Reports suspending and resumed from now on.
  base::Result<Watch> watch_sleep();
  // Reports battery_saver_on or battery_saver_off at every change of the active profile.
  base::Result<Watch> watch_battery_saver();
  void unwatch(Watch watch);

 private:
  struct Bus;
  std::unique_ptr<Bus> bus_;
};

}  // namespace host::shell
