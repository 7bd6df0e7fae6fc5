#include "src/ui/settings/source_chip_grid.h"

#include <algorithm>
#include <utility>

#include "framework/app/context.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/ui/settings/settings_view.h"

namespace kivora::ui::settings {
namespace {

// PLACEHOLDER until the source chips (source_chips.h, `source_chip_row`) reach this branch: one
// empty box of a chip's size per source, in rows of `columns`, so that the page keeps its
// layout. The merge replaces this function's one call with `source_chip_row`.
std::vector<brix::Div> source_chip_rows_placeholder(std::span<const app::SourceRow> sources, uint32_t columns,
                                                    const ThemeColors& colors) {
  std::vector<brix::Div> rows;
  for (size_t first = 0; first < sources.size(); first += columns) {
    brix::Div row = brix_kit::h_flex();
    brix_kit::set_gap(row.style(), brix::Pixels(8));
    row.style().size.width = brix::Length::fraction(1);
    for (size_t i = first; i < first + columns; ++i) {
      brix::Div box;
      box.style().flex_grow = 1;
      box.style().flex_shrink = 1;
      box.style().flex_basis = brix::Length::fraction(0);
      box.style().size.height = brix::Length::pixels(38);
      brix_kit::set_radius(box.style(), brix::Pixels(6));
      if (i < sources.size()) brix_kit::set_border(box.style(), brix::Pixels(1), colors.border);
      row = std::move(row).child(brix::AnyElement(std::move(box)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

brix::Div source_chip_grid(SettingsView&, std::span<const app::SourceRow> sources, uint32_t columns, bool,
                           const ThemeColors& colors, brix::Context<SettingsView>&) {
  brix::Div grid = brix_kit::v_flex();
  grid.style().size.width = brix::Length::fraction(1);
  brix_kit::set_gap(grid.style(), brix::Pixels(8));
  for (brix::Div& row : source_chip_rows_placeholder(sources, std::max(columns, 1u), colors))
    grid = std::move(grid).child(brix::AnyElement(std::move(row)));
  return grid;
}

}  // namespace kivora::ui::settings
