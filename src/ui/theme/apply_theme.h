#pragma once

// The app's side of the component kit's theme: the kit's texts in the app's language, its
// mode from the app's palette (theme_colors.h), then the app's fonts, sizes and colours over
// the kit's own, and every window redrawn.

#include <cstdint>
#include <string_view>

namespace brix {
class App;
}

namespace kivora::ui {

// `language` as the configuration keeps it: 0 English, 1 Simplified Chinese, 2 Japanese;
// any other index counts as English. Calling it again with the same inputs leaves the same
// theme. Must not run while the UI store is being updated.
void apply_theme(uint8_t language, brix::App& app);

// The family the app's own texts are set in for the language (any other index: English's).
std::string_view ui_font_family(uint8_t language);

}  // namespace kivora::ui
