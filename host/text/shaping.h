#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/text/face.h"

namespace host::text {

// An OpenType feature setting: a four-byte tag (shorter tags padded with spaces) and a value.
struct Feature {
  char tag[4] = {' ', ' ', ' ', ' '};
  uint32_t value = 1;
};

// One shaped glyph, in pixels; `cluster` is the byte offset of its cluster in the whole text.
struct PlacedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;  // up
};

// A script as an ISO 15924 tag ('Latn'); `kCommonScript` and `kInheritedScript` take the
// script of the text around them.
using Script = uint32_t;
inline constexpr Script kCommonScript = 0x5A797979;     // 'Zyyy'
inline constexpr Script kInheritedScript = 0x5A696E68;  // 'Zinh'
inline constexpr Script kUnknownScript = 0x5A7A7A7A;    // 'Zzzz'

// Shapes the bytes [start, start + length) of `text` left to right at `size` pixels per em,
// with the rest of the text as context. Appends to `out`.
void shape(const Face& face, std::string_view text, size_t start, size_t length, float size, Script script,
           std::string_view language, std::span<const Feature> features, std::vector<PlacedGlyph>& out);

Script script_of(char32_t c);
// Characters a colour emoji face should draw even where a text face has them.
bool has_emoji_presentation(char32_t c);
// Characters that belong to the character before them: combining marks, joiners, variation
// selectors, emoji modifiers and tags.
bool joins_previous(char32_t c);

// One character of UTF-8 at `pos`: bytes that do not form one become U+FFFD, one byte at a
// time; never reads past the text.
struct DecodedChar {
  char32_t c;
  uint32_t length;
};
DecodedChar decode_utf8(std::string_view text, size_t pos);

}  // namespace host::text
