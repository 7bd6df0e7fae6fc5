#pragma once

// A designer in the gallery: its cover with its title and a line counting its sources, the
// "Current" badge on the designer in use, its tier badge and up to two tag pills, and a ring
// along its edge, in the accent on the designer in use. Under the pointer it rises by up to
// 2 px and its shadow grows; a click opens the designer's page.

#include <cstdint>
#include <span>
#include <string>

#include "framework/elements/div/div.h"
#include "src/app/designer_view.h"
#include "src/ui/settings/page_context.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {

// The line under the designer's title: how many of its sources are subscribed on the designer
// in use, else how many it has.
std::string tile_sources_line(uint8_t language, const app::DesignerCard& designer);
// The shadow's alpha at hover progress `hover` (0 at rest, 1 fully hovered).
float tile_shadow_alpha(bool dark, float hover);

// The tile of the designer at `index` of the gallery, exactly `width` × `height`.
brix::Div designer_tile(SettingsView& view, uint64_t index, const app::DesignerCard& designer,
                        std::span<const app::PreviewTile> designer_previews, float width, float height,
                        uint8_t language, const ThemeColors& colors, brix::Window& window,
                        brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings
