#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivora::rss {

// The bytes of a base64 text (the standard alphabet, padding optional, ASCII whitespace
// ignored); nothing when the text is not base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace kivora::rss
