#pragma once

#include <string_view>

namespace kivora::update {

inline constexpr std::string_view kLogTarget = "kivora::update";

}  // namespace kivora::update
