/*
 * Decodes one UTF-8 character at a time and classifies characters, so that scans can test the
 * value and step by the length.
 */
#include "framework/text_system/unicode_chars.h"

#include <unicode/uchar.h>

namespace brix {

// The text must not be empty: its first byte is read before the size is looked at.
DecodedChar decode_char(std::string_view text) {
  constexpr DecodedChar kInvalid{0xFFFD, 1};
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  // A continuation byte (0x80 to 0xBF) cannot lead a sequence and gets length 0.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || length > text.size() || lead > 0xF4) return kInvalid;
  // The mask strips the length marker. For E4 BD A0 it leaves 4, and the loop makes that 0x13D,
  // then 0x4F60.
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kInvalid;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length, the smallest value that needs that many bytes: C0 80 would give 0, below
  // 0x80, and is refused.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kInvalid;
  return {value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_identifier_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  }
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string_view trim_start_whitespace(std::string_view text) {
  while (!text.empty()) {
    DecodedChar c = decode_char(text);
    if (!is_white_space(c.value)) break;
    text.remove_prefix(c.length);
  }
  return text;
}

}  // namespace brix
