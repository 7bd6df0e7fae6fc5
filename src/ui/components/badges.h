#pragma once

// The pills of the designer tiles: "Current" on the designer in use, and "Members only" (or a
// tier's name) on designers that need a membership.

#include <cstdint>

#include "framework/elements/div/div.h"
#include "framework/support/shared_string.h"
#include "src/ui/theme/theme_colors.h"

namespace brix {
class App;
}

namespace kivora::ui::components {

brix::Div current_badge(uint8_t language, const ThemeColors& colors, brix::App& app);
// Reads "Members only" in the language when `members_only` is set, else `text` as it is.
brix::Div members_only_badge(uint8_t language, brix::SharedString text, bool members_only, brix::App& app);

}  // namespace kivora::ui::components
