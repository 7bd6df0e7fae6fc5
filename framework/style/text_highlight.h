#pragma once

#include <cstdint>
#include <optional>

#include "framework/color/color.h"
#include "framework/text_system/text_style.h"

namespace brix {

// A style of a text run that the component kit lays over text (search matches, selections,
// diagnostics).
struct TextHighlight {
  std::optional<Hsla> color;
  std::optional<FontWeight> font_weight;
  std::optional<Hsla> background_color;
  std::optional<float> fade;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
  std::optional<uint8_t> extra_style;

  // `second` laid over `first`: colours blend, fades multiply as (second + 1) × first within
  // [0, 1], everything else is the second's when it has one.
  static TextHighlight combine(const TextHighlight& first, const TextHighlight& second);

  friend bool operator==(const TextHighlight&, const TextHighlight&) = default;
};

}  // namespace brix
