/*
 * Starts from a vertical flex box and sets its look directly on the style; the returned box has no
 * children yet and belongs to the caller.
 */
#include "src/ui/components/panel_column.h"

#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"

namespace kivora::ui::components {

brix::Div panel_column(const ThemeColors& colors) {
  brix::Div panel = brix_kit::v_flex();
  brix::StyleRefinement& style = panel.style();
  style.size.width = brix::Length::fraction(1);
  brix_kit::set_radius(style, brix::Pixels(6));
  brix_kit::set_background(style, colors.card_background);
  brix_kit::set_border(style, brix::Pixels(1), colors.border);
  return panel;
}

}  // namespace kivora::ui::components
