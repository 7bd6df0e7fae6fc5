#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/scheduler/time.h"

namespace brix {

// Whether drawn frames write their duration to standard error: VESK_MEASUREMENTS set to
// exactly "1" or "true", read once per process.
bool frame_measurements_enabled();
// The same rule for a value of the variable (none when it is unset).
bool measurement_switch_value_on(std::optional<std::string_view> value);

// A duration as "7.5ms": the largest unit of s, ms, µs and ns it reaches, with the whole
// fraction and no trailing zeros.
std::string duration_text(Duration span);

// The line a measured step writes: "<name>: <duration>\n".
std::string measurement_line(std::string_view name, Duration elapsed);

}  // namespace brix
