#pragma once

// The type scale of the settings pages: a page title, a section title and a hint, each a box
// with one text child. The box is returned unconverted, so that the caller can add margins or
// flex settings before placing it.

#include <cstdint>
#include <string_view>

#include "framework/color/color.h"
#include "framework/elements/div/div.h"
#include "framework/support/shared_string.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::components {

// A text of the program (an English literal) in the language, shared without a copy: its
// translation lives in the built-in catalogue until the program ends.
brix::SharedString translated(uint8_t language, std::string_view english);

// 28 px on 36 px, semibold, on one line cut with "…".
brix::Div page_title(brix::SharedString text, brix::Hsla color);
// 14 px on 20 px, semibold; wraps.
brix::Div section_title(brix::SharedString text, brix::Hsla color);
// 12 px on 17 px in the palette's secondary text colour, at the weight around it; wraps.
brix::Div hint_text(brix::SharedString text, const ThemeColors& colors);

}  // namespace kivora::ui::components
