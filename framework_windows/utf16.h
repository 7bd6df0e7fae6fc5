#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brix_windows {

// UTF-16 units as UTF-8: none when a surrogate is unpaired, unless `replace_unpaired`
// turns each unpaired one into U+FFFD.
std::optional<std::string> utf8_from_utf16(std::u16string_view units, bool replace_unpaired = false);

// The first code point of UTF-8 text; none for empty text.
std::optional<char32_t> first_code_point(std::string_view utf8);

// A code point that shows something: not a C0 or C1 control character nor DEL.
inline bool is_printable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

}  // namespace brix_windows
