#pragma once

// The bordered panel of a list row (a custom subscription, an imported feed): a full-width
// column on the card background with the cards' border and corners. The caller adds its
// padding and gap.

#include "framework/elements/div/div.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::components {

brix::Div panel_column(const ThemeColors& colors);

}  // namespace kivora::ui::components
