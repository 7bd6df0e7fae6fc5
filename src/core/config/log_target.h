#pragma once

namespace kivora::config {

inline constexpr const char* kLogTarget = "kivora::config";

}  // namespace kivora::config
