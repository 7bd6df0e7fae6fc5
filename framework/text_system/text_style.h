#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/color.h"
#include "framework/elements/shared_string.h"
#include "framework/geometry.h"
#include "framework/length.h"

namespace brix {

// A font weight on the usual 100-900 scale.
struct FontWeight {
  float value = 400;
  friend constexpr bool operator==(FontWeight, FontWeight) = default;
};

enum class FontStyle : uint8_t { Normal, Italic, Oblique };

// OpenType feature settings: a shared, immutable list of (tag, value).
struct FontFeatures {
  std::shared_ptr<const std::vector<std::pair<SharedString, uint32_t>>> settings;
  friend bool operator==(const FontFeatures& a, const FontFeatures& b) {
    if (a.settings == b.settings) return true;
    if (!a.settings || !b.settings) return (a.settings ? a.settings->empty() : b.settings->empty());
    return *a.settings == *b.settings;
  }
};

// Family names a style gives as its own fallbacks: a shared, immutable list.
struct FontFallbacks {
  std::shared_ptr<const std::vector<SharedString>> families;
  friend bool operator==(const FontFallbacks& a, const FontFallbacks& b) {
    return a.families == b.families || (a.families && b.families && *a.families == *b.families);
  }
};

struct UnderlineStyle {
  Pixels thickness;
  std::optional<Hsla> color;  // absent: the text's colour
  bool wavy = false;
  friend bool operator==(const UnderlineStyle&, const UnderlineStyle&) = default;
};

struct StrikethroughStyle {
  Pixels thickness;
  std::optional<Hsla> color;  // absent: the text's colour
  friend bool operator==(const StrikethroughStyle&, const StrikethroughStyle&) = default;
};

enum class WhiteSpace : uint8_t { Normal = 0, Nowrap = 1 };
enum class TextAlign : uint8_t { Left = 0, Center = 1, Right = 2 };

// How a line too long for its box is cut, with the text that marks the cut.
struct TextOverflow {
  enum class Kind : uint8_t { Truncate, TruncateStart, TruncateMiddle };
  Kind kind = Kind::Truncate;
  SharedString ellipsis;
  friend bool operator==(const TextOverflow&, const TextOverflow&) = default;
};

// The fields of a text style, in order: (name, type).
#define BRIX_TEXT_STYLE_FIELDS(X)          \
  X(color, Hsla)                           \
  X(font_family, SharedString)             \
  X(font_features, FontFeatures)           \
  X(font_fallbacks, FontFallbacks)         \
  X(font_size, AbsoluteLength)             \
  X(line_height, DefiniteLength)           \
  X(font_weight, FontWeight)               \
  X(font_style, FontStyle)                 \
  X(background_color, Hsla)                \
  X(underline, UnderlineStyle)             \
  X(strikethrough, StrikethroughStyle)     \
  X(white_space, WhiteSpace)               \
  X(text_overflow, TextOverflow)           \
  X(text_align, TextAlign)                 \
  X(line_clamp, uint64_t)

// A partial text style: every field optional. Elements carry one in their style and push it
// for their content; a set field is taken whole when refinements are merged.
struct TextStyleRefinement {
#define BRIX_TEXT_STYLE_SLOT(name, type) std::optional<type> name;
  BRIX_TEXT_STYLE_FIELDS(BRIX_TEXT_STYLE_SLOT)
#undef BRIX_TEXT_STYLE_SLOT

  // Every field `source` sets replaces this one's; shared strings and lists are shared.
  void refine(const TextStyleRefinement& source);
  bool is_empty() const;

  friend bool operator==(const TextStyleRefinement&, const TextStyleRefinement&) = default;
};

}  // namespace brix
