#pragma once

namespace kivora::store {

inline constexpr const char* kLogTarget = "kivora::store";

}  // namespace kivora::store
