#pragma once

// The designers gallery's grid: as many 16:9 tiles side by side as fit 440 px each with 20 px
// between them, at least one, sharing the page's width between its side paddings.

#include <cstddef>

namespace kivora::ui::settings {

inline constexpr float kGalleryGap = 20;

struct GalleryGrid {
  float gallery_width = 0;
  size_t columns = 1;
  float tile_width = 0;
  float tile_height = 0;

  friend bool operator==(const GalleryGrid&, const GalleryGrid&) = default;
};

// The narrowest page still gets a 260 px gallery, wider than the room between its paddings.
GalleryGrid gallery_grid(float content_width, float side_padding);

}  // namespace kivora::ui::settings
