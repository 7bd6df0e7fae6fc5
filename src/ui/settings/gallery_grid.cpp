/*
 * Works out the tile grid in one pass: the gallery's width, then the column count, then a tile's
 * size.
 */
#include "src/ui/settings/gallery_grid.h"

#include <algorithm>
#include <cmath>

namespace kivora::ui::settings {
namespace {

constexpr float kMinGalleryWidth = 260;
constexpr float kColumnWidth = 440 + kGalleryGap;

}  // namespace

GalleryGrid gallery_grid(float content_width, float side_padding) {
  GalleryGrid grid;
  grid.gallery_width = std::max(content_width - 2 * side_padding, kMinGalleryWidth);
  // Each column takes a tile and a gap but the last gap is not drawn, hence the added one: 920 /
  // 460 gives 2.
  grid.columns = static_cast<size_t>(std::max(std::floor((grid.gallery_width + kGalleryGap) / kColumnWidth), 1.0f));
  const float columns = static_cast<float>(grid.columns);
  grid.tile_width = (grid.gallery_width - kGalleryGap * (columns - 1)) / columns;
  // std::round takes halves away from zero.
  grid.tile_height = std::round(grid.tile_width * 9 / 16);
  return grid;
}

}  // namespace kivora::ui::settings
