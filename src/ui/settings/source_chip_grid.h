#pragma once

// The sources of a designer's page as a grid of chips: rows of `columns` chips, 8 px apart.

#include <cstdint>
#include <span>

#include "framework/elements/div/div.h"
#include "src/app/designer_view.h"
#include "src/ui/settings/page_context.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {

// `columns` 0 counts as 1; `selectable` is set on the designer in use, whose sources switch.
brix::Div source_chip_grid(SettingsView& view, std::span<const app::SourceRow> sources, uint32_t columns,
                           bool selectable, const ThemeColors& colors, brix::Window& window,
                           brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings
