#pragma once

#include <string_view>

namespace kivora::account {

inline constexpr std::string_view kLogTarget = "kivora::account";
// The sign-in reports under the coordinator's target, where its other steps log.
inline constexpr std::string_view kSignInLogTarget = "kivora::app";

}  // namespace kivora::account
