#pragma once

#include <cstddef>
#include <string_view>

namespace brix {

// One character decoded from UTF-8 and the bytes it took. A byte that starts no valid
// sequence decodes as U+FFFD of length 1, so a scan always moves on.
struct DecodedChar {
  char32_t value;
  size_t length;
};
DecodedChar decode_char(std::string_view text);

// The characters of the Unicode White_Space property.
bool is_white_space(char32_t c);
// A letter or digit in the Unicode sense (Alphabetic, or Nd, Nl, No), "-" or "_".
bool is_identifier_char(char32_t c);

// The text without its leading white space.
std::string_view trim_start_whitespace(std::string_view text);

}  // namespace brix
