#pragma once

#include <string_view>

namespace kivora::telemetry {

inline constexpr std::string_view kLogTarget = "kivora::telemetry";

}  // namespace kivora::telemetry
