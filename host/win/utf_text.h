#pragma once

#include <string>
#include <string_view>

// Text between the encodings the window system speaks (UTF-8) and the one windows read
// (UTF-16 units).
namespace host::win::detail {

// Code points of UTF-8 text; a sequence cut short or out of range becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view text);
std::u16string code_points_to_utf16(std::u32string_view text);
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace host::win::detail
