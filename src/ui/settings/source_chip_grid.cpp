/*
 * Stacks the rows made by source_chip_row into one full-width column, passing the view, the
 * colours and the selectable flag through to the chips.
 */
#include "src/ui/settings/source_chip_grid.h"

#include <algorithm>
#include <utility>

#include "framework/app/context.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_chips.h"

namespace kivora::ui::settings {

brix::Div source_chip_grid(SettingsView& view, std::span<const app::SourceRow> sources, uint32_t columns,
                           bool selectable, const ThemeColors& colors, brix::Window& window,
                           brix::Context<SettingsView>& cx) {
  brix::Div grid = brix_kit::v_flex();
  grid.style().size.width = brix::Length::fraction(1);
  brix_kit::set_gap(grid.style(), brix::Pixels(8));
  // The loop keeps the returned vector alive, so each row can be moved out of it. Without sources
  // there are no rows and the grid stays empty.
  for (brix::AnyElement& row : source_chip_row(sources, std::max(columns, 1u), view, selectable, colors, window, cx))
    grid = std::move(grid).child(std::move(row));
  return grid;
}

}  // namespace kivora::ui::settings
