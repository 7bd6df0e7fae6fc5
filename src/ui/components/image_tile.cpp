/*
 * Builds a fixed 22-pixel square with one child, a picture or a globe icon. An empty path, or a
 * thumbnail that load_thumbnail does not return, leads to the globe, so a later render can show
 * the picture once it is there. Dimming changes the background and, depending on the child, the
 * picture's opacity or the globe's colour.
 */
#include "src/ui/components/image_tile.h"

#include <optional>
#include <utility>

#include "framework/app/app.h"
#include "framework/elements/img/img.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "src/ui/types/load_thumbnail.h"

namespace kivora::ui::components {

namespace {

constexpr uint32_t kThumbnailSize = 64;

// The alpha is given in 255ths: on a dark theme a dimmed tile is white at 10/255, about 0.04,
// against 30/255, about 0.12, when not dimmed.
brix::Hsla tile_background(bool dimmed, bool dark) {
  if (dark) return brix_kit::white((dimmed ? 10 : 30) / 255.0f);
  return brix_kit::black((dimmed ? 5 : 9) / 255.0f);
}

}  // namespace

brix::Div thumb_image(std::string_view path, bool dimmed, const ThemeColors& colors, brix::Window& window,
                      brix::App& app) {
  brix::Div tile;
  brix::StyleRefinement& style = tile.style();
  brix_kit::set_size(style, brix::Length::pixels(22), brix::Length::pixels(22));
  style.flex_shrink = 0;
  brix_kit::set_radius(style, brix::Pixels(5));
  style.display = brix::Display::Flex;
  style.align_items = brix::AlignItems::Center;
  style.justify_content = brix::AlignContent::Center;
  brix_kit::set_background(style, tile_background(dimmed, colors.is_dark));

  std::optional<brix::ImageSource> picture;
  if (!path.empty()) picture = types::load_thumbnail(path, kThumbnailSize, window, app);
  if (picture) {
    brix::Img image = brix::img(std::move(*picture)).object_fit(brix::ObjectFit::Contain);
    // Centred in the tile, 16 of 22 pixels leave a margin of 3 on each side.
    brix_kit::set_size(image.style(), brix::Length::pixels(16), brix::Length::pixels(16));
    if (dimmed) image.style().opacity = 0.42f;
    return std::move(tile).child(brix::AnyElement(std::move(image)));
  }
  brix::Hsla ink = dimmed ? colors.text_tertiary : colors.text_secondary;
  return std::move(tile).child(brix::AnyElement(
      brix_kit::Icon(brix::SharedString::from_static(brix_kit::icons::kGlobe)).color(ink).render(app)));
}

}  // namespace kivora::ui::components
