#pragma once

// The Custom page's widths, from the width its page area is given and the side padding: the
// inner width of its cards, the two fixed pickers and how many news sources share a row.

#include <cstddef>

namespace kivora::ui::settings {

struct CustomPageLayout {
  float inner_width = 0;
  float artist_picker_width = 0;
  float aspect_picker_width = 0;
  size_t source_columns = 1;

  friend bool operator==(const CustomPageLayout&, const CustomPageLayout&) = default;
};

CustomPageLayout custom_page_layout(float page_width, float side_padding);

}  // namespace kivora::ui::settings
