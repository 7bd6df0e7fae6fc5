/*
 * Counts, cuts, encodes, trims and repairs UTF-8 text by whole characters. Counting and offset
 * lookup step a Utf8Walk, which relies on decode_char, so they agree that an undecodable byte is
 * one character. Offsets are in bytes and counts in characters.
 */
#include "framework/text_system/utf8.h"

#include <string>

#include "framework/text_system/unicode_chars.h"

namespace brix {

// Call only while done() is false, because decode_char needs at least one byte.
char32_t Utf8Walk::next() {
  DecodedChar c = decode_char(text_.substr(offset_));
  offset_ += c.length;
  return c.value;
}

size_t Utf8Walk::peek_length() const { return decode_char(text_.substr(offset_)).length; }

size_t char_count(std::string_view text) {
  size_t count = 0;
  for (Utf8Walk walk(text); !walk.done(); walk.next()) ++count;
  return count;
}

size_t offset_after_chars(std::string_view text, size_t n) {
  Utf8Walk walk(text);
  for (size_t i = 0; i < n && !walk.done(); ++i) walk.next();
  return walk.offset();
}

// Walks the text twice, first to count: the last 3 of 8 characters begin after the first 5.
size_t offset_of_last_chars(std::string_view text, size_t n) {
  size_t total = char_count(text);
  return total <= n ? 0 : offset_after_chars(text, total - n);
}

// Writes no terminator, so the caller must use the returned count. U+2026 becomes E2 80 A6 and
// returns 3.
size_t encode_utf8(char32_t c, char out[4]) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

std::string_view trim_end_white_space_and_punctuation(std::string_view head) {
  // Works back from the end: "ab, " goes from 4 to 3 to 2 and stops at "b". A head with nothing
  // else in it becomes empty.
  size_t end = head.size();
  while (end > 0) {
    size_t start = previous_char_start(head, end);
    char32_t c = Utf8Walk(head, start).next();
    if (!is_white_space(c) && !is_ascii_punctuation(c)) break;
    end = start;
  }
  return head.substr(0, end);
}

SharedString with_invalid_utf8_replaced(SharedString text) {
  std::string_view bytes = text.view();
  auto invalid_at = [&](size_t offset) {
    DecodedChar c = decode_char(bytes.substr(offset));
    // The length tells a failed decode from a U+FFFD really present in the text, which takes three
    // bytes.
    return c.value == 0xFFFD && c.length == 1;
  };
  size_t offset = 0;
  while (offset < bytes.size() && !invalid_at(offset)) offset += decode_char(bytes.substr(offset)).length;
  if (offset == bytes.size()) return text;
  std::string repaired(bytes.substr(0, offset));
  while (offset < bytes.size()) {
    DecodedChar c = decode_char(bytes.substr(offset));
    if (c.value == 0xFFFD && c.length == 1) {
      // One byte becomes three here, so offsets into the original text do not hold for the
      // repaired one.
      repaired += "\uFFFD";
    } else {
      repaired += bytes.substr(offset, c.length);
    }
    offset += c.length;
  }
  return SharedString(repaired);
}

}  // namespace brix
