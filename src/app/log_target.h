#pragma once

namespace kivora::app {

inline constexpr const char* kLogTarget = "kivora::app";

}  // namespace kivora::app
