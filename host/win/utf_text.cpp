#include "host/win/utf_text.h"

#include <cstdint>

namespace host::win::detail {

std::u32string utf8_to_code_points(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<uint8_t>(text[i++]);
    uint32_t cp;
    int extra;
    if (lead < 0x80) {
      cp = lead;
      extra = 0;
    } else if ((lead >> 5) == 0x6) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead >> 4) == 0xE) {
      cp = lead & 0x0F;
      extra = 2;
    } else if ((lead >> 3) == 0x1E) {
      cp = lead & 0x07;
      extra = 3;
    } else {
      out.push_back(kReplacement);
      continue;
    }
    bool whole = true;
    for (int k = 0; k < extra; ++k, ++i) {
      if (i >= text.size() || (static_cast<uint8_t>(text[i]) >> 6) != 0x2) {
        whole = false;
        break;
      }
      cp = (cp << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
    }
    // A character written in more bytes than it needs (C0 80 for NUL) is no UTF-8: taken, it
    // would slip a NUL or a slash past every check made on the bytes.
    constexpr uint32_t kLeastOfLength[] = {0, 0x80, 0x800, 0x10000};
    bool valid = whole && cp >= kLeastOfLength[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out.push_back(valid ? static_cast<char32_t>(cp) : kReplacement);
  }
  return out;
}

std::u16string code_points_to_utf16(std::u32string_view text) {
  std::u16string out;
  for (char32_t cp : text) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) { return code_points_to_utf16(utf8_to_code_points(text)); }

}  // namespace host::win::detail
