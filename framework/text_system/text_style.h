#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/geometry/length.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/font.h"
#include "framework/text_system/text_run.h"

namespace brix {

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
#define BRIX_TEXT_STYLE_FIELDS(X)      \
  X(color, Hsla)                       \
  X(font_family, SharedString)         \
  X(font_features, FontFeatures)       \
  X(font_fallbacks, FontFallbacks)     \
  X(font_size, AbsoluteLength)         \
  X(line_height, DefiniteLength)       \
  X(font_weight, FontWeight)           \
  X(font_style, FontStyle)             \
  X(background_color, Hsla)            \
  X(underline, UnderlineStyle)         \
  X(strikethrough, StrikethroughStyle) \
  X(white_space, WhiteSpace)           \
  X(text_overflow, TextOverflow)       \
  X(text_align, TextAlign)             \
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

// A complete text style: the framework default refined by every refinement in effect.
struct TextStyle {
  SharedString font_family;
  FontFeatures font_features;
  std::optional<FontFallbacks> font_fallbacks;
  AbsoluteLength font_size;
  DefiniteLength line_height;  // pixels, rems, or a fraction of the font size
  FontWeight font_weight;
  FontStyle font_style = FontStyle::Normal;
  Hsla color;
  std::optional<Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
  WhiteSpace white_space = WhiteSpace::Normal;
  std::optional<TextOverflow> text_overflow;
  TextAlign text_align = TextAlign::Left;
  std::optional<uint64_t> line_clamp;

  // ".SystemUIFont" at 1 rem, line height 1.618034 × the font size, weight 400, opaque black.
  static TextStyle default_style();

  // Every field the refinement sets replaces this style's; a refinement cannot clear one.
  void refine(const TextStyleRefinement& refinement);
  Font font() const;
  // A run of `len` bytes in this style's font and colours.
  TextRun to_run(size_t len) const;
};

// The element's own runs when it has any; otherwise one run of the style over the whole text,
// written into `storage`.
std::span<const TextRun> effective_runs(std::span<const TextRun> element_runs, const TextStyle& style,
                                        std::string_view text, TextRun& storage);

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", with white space around it allowed.
base::Result<Rgba> parse_hex_color(std::string_view text);

}  // namespace brix
