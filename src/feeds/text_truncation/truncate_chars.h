#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivora::app {

// `text` cut to `limit` characters (code points of UTF-8, never split) followed by "…" when
// it is longer; an exact copy otherwise. A base letter and its combining mark count as two.
std::string truncate_chars(std::string_view text, size_t limit);

}  // namespace kivora::app
