/*
 * Draws the snapshot's designers as a sheet of tiles, two to a row. Each render reads the store
 * and the theme colours first, then builds the tiles inside an update of the settings view,
 * because designer_tile takes that view and its context.
 */
#include "tools/settings_render/designer_tile_sheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/settings/designer_tile.h"
#include "src/ui/theme/theme_colors.h"

namespace settings_render {
namespace {

constexpr float kTileWidth = 400;
constexpr size_t kTilesPerRow = 2;

}  // namespace

brix::AnyElement DesignerTileSheet::render(brix::Window& window, brix::Context<DesignerTileSheet>& cx) {
  brix::App& app = cx.app();
  // A copy, so the data stays the same while the update below works on the app.
  const kivora::app::UiSnapshot snapshot = app.read_entity(store).snapshot;
  const kivora::ui::ThemeColors colors = kivora::ui::system_theme_colors(app);
  // 16:9 in whole pixels: 400 * 9 / 16 = 225.
  const float height = std::round(kTileWidth * 9 / 16);
  return app.update_entity(
      settings, [&](kivora::ui::settings::SettingsView& view, brix::Context<kivora::ui::settings::SettingsView>& scx) {
        // Set again on each render, so the first tile is the hovered one at the start of every
        // drawing; front() needs at least one designer.
        view.hovered_designer = snapshot.designers.front().name;
        brix::Div sheet = brix_kit::v_flex();
        brix::StyleRefinement& style = sheet.style();
        brix_kit::set_size(style, brix::Length::fraction(1), brix::Length::fraction(1));
        brix_kit::set_padding(style, brix::Pixels(20), brix::Pixels(20));
        brix_kit::set_gap(style, brix::Pixels(20));
        brix_kit::set_background(style, colors.surface_background);
        for (size_t first = 0; first < snapshot.designers.size(); first += kTilesPerRow) {
          brix::Div row = brix_kit::h_flex();
          brix_kit::set_gap(row.style(), brix::Pixels(20));
          // The bound ends a short last row: with three designers the second row runs from 2 to
          // min(4, 3) = 3, one tile.
          for (size_t i = first; i < std::min(first + kTilesPerRow, snapshot.designers.size()); ++i) {
            row = std::move(row).child(brix::AnyElement(
                kivora::ui::settings::designer_tile(view, i, snapshot.designers[i], snapshot.designer_previews,
                                                    kTileWidth, height, snapshot.language, colors, window, scx)));
          }
          sheet = std::move(sheet).child(brix::AnyElement(std::move(row)));
        }
        return brix::AnyElement(std::move(sheet));
      });
}

}  // namespace settings_render
