#pragma once

#include "framework/text_system/text_style.h"

namespace brix::testing {

// Glyphs of the test platform are 0.6 of the font size wide: 6 px at 10 px, on 20 px lines.
inline TextStyleRefinement small_text() {
  TextStyleRefinement style;
  style.font_size = AbsoluteLength::pixels(10);
  style.line_height = DefiniteLength::pixels(20);
  return style;
}

}  // namespace brix::testing
