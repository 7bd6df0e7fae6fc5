#pragma once

#include "kit/theme/theme_color.h"

namespace brix_kit {

// The kit's own palettes, before an app overwrites slots: neutral greys with a blue accent.
ThemeColor builtin_light_colors();
ThemeColor builtin_dark_colors();

}  // namespace brix_kit
