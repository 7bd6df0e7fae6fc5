#pragma once

#include <string_view>

namespace kivora::feed_detail {

// The "version" of every JSON Feed 1.1 document the program writes, and the "title" of those
// that have no title of their own.
inline constexpr std::string_view kJsonFeedVersion = "https://jsonfeed.org/version/1.1";
inline constexpr std::string_view kFallbackTitle = "kivora";

}  // namespace kivora::feed_detail
