#pragma once

namespace kivora::sync {

inline constexpr const char* kLogTarget = "kivora::sync";

}  // namespace kivora::sync
