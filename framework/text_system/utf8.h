#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/support/shared_string.h"

namespace brix {

// Walks the characters (Unicode scalar values) of UTF-8 text, decoded as decode_char does.
class Utf8Walk {
 public:
  explicit Utf8Walk(std::string_view text, size_t offset = 0) : text_(text), offset_(offset) {}

  bool done() const { return offset_ >= text_.size(); }
  size_t offset() const { return offset_; }
  // The character at the offset; moves past it.
  char32_t next();
  // The byte length of the character at the offset.
  size_t peek_length() const;

 private:
  std::string_view text_;
  size_t offset_;
};

// Whether a character starts at `offset` (the text's end counts as a boundary).
inline bool is_char_boundary(std::string_view text, size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  return (static_cast<uint8_t>(text[offset]) & 0xC0) != 0x80;
}

// The start of the character that ends at `offset` (offset > 0).
inline size_t previous_char_start(std::string_view text, size_t offset) {
  size_t start = offset - 1;
  while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80 && offset - start < 4) --start;
  return start;
}

size_t char_count(std::string_view text);
// The byte offset after the first n characters (the text's length when it has fewer).
size_t offset_after_chars(std::string_view text, size_t n);
// The byte offset where the last n characters begin (0 when it has fewer).
size_t offset_of_last_chars(std::string_view text, size_t n);
// UTF-8 bytes of a character; answers the byte count written (1 to 4).
size_t encode_utf8(char32_t character, char out[4]);

// U+0021..U+002F, U+003A..U+0040, U+005B..U+0060, U+007B..U+007E.
constexpr bool is_ascii_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}
// The text as it is when it is valid UTF-8; else a copy in which every byte that starts no
// valid character is U+FFFD, so that nothing that walks it reads past a character.
SharedString with_invalid_utf8_replaced(SharedString text);

// The head without its trailing white space and ASCII punctuation.
std::string_view trim_end_white_space_and_punctuation(std::string_view head);

}  // namespace brix
