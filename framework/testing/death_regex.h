#pragma once

#include <string>
#include <string_view>

namespace brix::testing {

// The regular expression that matches `text` literally, for death tests that assert a
// fixed message holding brackets, dots or colons.
inline std::string literally(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace brix::testing
