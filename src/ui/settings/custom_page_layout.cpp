#include "src/ui/settings/custom_page_layout.h"

#include <algorithm>
#include <cmath>

namespace kivora::ui::settings {

CustomPageLayout custom_page_layout(float page_width, float side_padding) {
  CustomPageLayout layout;
  // The card's padding and border come off the padded width; a narrow window keeps a usable
  // minimum rather than collapsing the pickers.
  layout.inner_width = std::max(std::max(page_width - 2 * side_padding, 240.0f) - 28.0f, 200.0f);
  const float picker_base = std::max(layout.inner_width - 20.0f, 180.0f);
  layout.artist_picker_width = std::round(0.42f * picker_base);
  layout.aspect_picker_width = std::round(0.26f * picker_base);
  layout.source_columns = std::max<size_t>(1, static_cast<size_t>(std::floor((layout.inner_width + 6.0f) / 206.0f)));
  return layout;
}

}  // namespace kivora::ui::settings
