#pragma once

#include <string>

namespace kivora::platform {

// The user's default locale name, such as "zh-CN" or "ja-JP"; empty when unavailable.
std::string user_locale();

}  // namespace kivora::platform
