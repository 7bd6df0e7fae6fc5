#pragma once

#include <string>
#include <string_view>

namespace base {

// The text with the characters that XML gives a meaning to (& < > ") written as entities, for
// text and attribute values in double quotes.
inline std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace base
