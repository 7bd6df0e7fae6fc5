/*
 * Names the target that launch code gives its log lines.
 */
#pragma once

#include <string_view>

namespace kivora {

inline constexpr std::string_view kLogTarget = "kivora";

}  // namespace kivora
