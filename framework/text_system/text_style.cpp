#include "framework/text_system/text_style.h"

#include <fmt/format.h>

#include "framework/text_system/unicode_chars.h"
#include "framework/text_system/utf8.h"

namespace brix {

void TextStyleRefinement::refine(const TextStyleRefinement& source) {
#define BRIX_TEXT_STYLE_REFINE(name, type) \
  if (source.name) name = source.name;
  BRIX_TEXT_STYLE_FIELDS(BRIX_TEXT_STYLE_REFINE)
#undef BRIX_TEXT_STYLE_REFINE
}

bool TextStyleRefinement::is_empty() const {
#define BRIX_TEXT_STYLE_UNSET(name, type) &&!name
  return true BRIX_TEXT_STYLE_FIELDS(BRIX_TEXT_STYLE_UNSET);
#undef BRIX_TEXT_STYLE_UNSET
}

TextStyle TextStyle::default_style() {
  TextStyle style;
  style.font_family = SharedString::from_static(".SystemUIFont");
  style.font_size = AbsoluteLength::rems(1);
  style.line_height = DefiniteLength::fraction(1.618034f);
  style.color = Hsla{0, 0, 0, 1};
  return style;
}

void TextStyle::refine(const TextStyleRefinement& refinement) {
#define BRIX_TEXT_STYLE_APPLY(name, type) \
  if (refinement.name) name = *refinement.name;
  BRIX_TEXT_STYLE_FIELDS(BRIX_TEXT_STYLE_APPLY)
#undef BRIX_TEXT_STYLE_APPLY
}

Font TextStyle::font() const { return Font{font_family, font_features, font_fallbacks, font_weight, font_style}; }

TextRun TextStyle::to_run(size_t len) const {
  return TextRun{len, font(), color, background_color, underline, strikethrough};
}

std::span<const TextRun> effective_runs(std::span<const TextRun> element_runs, const TextStyle& style,
                                        std::string_view text, TextRun& storage) {
  if (!element_runs.empty()) return element_runs;
  storage = style.to_run(text.size());
  return std::span(&storage, 1);
}

namespace {

std::string_view trim_white_space(std::string_view text) {
  text = trim_start_whitespace(text);
  size_t end = text.size();
  while (end > 0) {
    size_t before = previous_char_start(text, end);
    if (!is_white_space(Utf8Walk(text, before).next())) break;
    end = before;
  }
  return text.substr(0, end);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An unsigned byte written in base 16, with an optional leading plus sign.
base::Result<uint8_t> parse_hex_byte(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return base::Error("invalid digit found in string");
  unsigned value = 0;
  for (char c : digits) {
    int digit = hex_digit(c);
    if (digit < 0) return base::Error("invalid digit found in string");
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

base::Result<Rgba> parse_hex_color(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  size_t digits = trimmed.size() - (trimmed.empty() ? 0 : 1);
  if (trimmed.empty() || trimmed.front() != '#' || (digits != 3 && digits != 4 && digits != 6 && digits != 8)) {
    return base::Error(fmt::format("invalid RGBA hex color: '{}'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa", text));
  }
  bool short_form = digits <= 4;
  size_t width = short_form ? 1 : 2;
  static constexpr std::string_view kNames[] = {"r", "g", "b", "a"};
  uint8_t components[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < digits / width; ++i) {
    size_t start = 1 + i * width;
    if (!is_char_boundary(trimmed, start) || !is_char_boundary(trimmed, start + width)) {
      std::string_view form =
          short_form ? (i == 3 ? "#rgba" : "#rgb/#rgba") : (i == 3 ? "#rrggbbaa" : "#rrggbb/#rrggbbaa");
      return base::Error(fmt::format("invalid unicode characters in color: {} component of {} for value: '{}'",
                                     kNames[i], form, text));
    }
    std::string_view piece = trimmed.substr(start, width);
    if (short_form) {
      int digit = hex_digit(piece.front());
      if (digit < 0) return base::Error("invalid digit found in string");
      components[i] = static_cast<uint8_t>(digit * 17);
    } else {
      base::Result<uint8_t> byte = parse_hex_byte(piece);
      if (!byte.ok()) return std::move(byte).error();
      components[i] = *byte;
    }
  }
  return Rgba{components[0] / 255.0f, components[1] / 255.0f, components[2] / 255.0f, components[3] / 255.0f};
}

}  // namespace brix
