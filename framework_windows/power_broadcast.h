#pragma once

#include <cstdint>

#include "framework_windows/platform_state.h"
#include "host/shell/power_events.h"
#include "host/win/types.h"

namespace brix_windows {

// Hands a power event from the system bus's thread to the platform window, as the power
// broadcast it handles on the main thread.
void announce_power_event(host::win::WindowHandle platform_window, host::shell::PowerEvent event);

// The platform window's answer to a power broadcast: a battery-saver change updates the
// stored state and calls the power-saving callback when it really changed; a suspend or a
// resume calls its callback. The answer is always 1.
int64_t handle_power_broadcast(WindowsPlatformState& state, uint64_t event, int64_t lparam);

}  // namespace brix_windows
