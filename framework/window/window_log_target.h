#pragma once

namespace brix {

// The window's files log under one name.
inline constexpr const char* kWindowLog = "brix::window";

}  // namespace brix
