/*
 * Turns a wallpaper file into a small blurred picture, returned with the size of the original. The
 * file is opened and decoded, converted to RGBA, scaled to cover a reduced screen size, blurred
 * and read into a buffer; the first step that fails ends the work with its error.
 */
#include "src/wallpaper/backdrop.h"

#include <fmt/format.h>

#include <algorithm>

namespace kivora::app {
namespace {

// Never returns 0, whatever the side. With a divisor of 4, 1920 gives 480, while 3 would give 0
// and is raised to 1, as 0 and 1 are.
uint32_t quarter(uint32_t side) { return std::max<uint32_t>((side >= 2 ? side : 1) / kBackdropDivisor, 1); }

base::Result<host::shell::PixelBuffer> render(const host::shell::WallpaperImage& decoded, host::shell::ScreenSize size) {
  host::shell::WallpaperImage rgba = TRY(host::shell::to_rgba(decoded));
  // Reduced before it is blurred, so that the blur works on a sixteenth of the screen.
  host::shell::WallpaperImage covered = TRY(host::shell::scale_to_cover(rgba, size.width, size.height));
  host::shell::WallpaperImage blurred = TRY(host::shell::gaussian_blur(covered, kBackdropBlurSigma));
  return host::shell::read_pixels(blurred);
}

}  // namespace

host::shell::ScreenSize backdrop_size(host::shell::ScreenSize screen) {
  return {quarter(screen.width), quarter(screen.height)};
}

base::Result<Backdrop> make_backdrop(const std::string& path, host::shell::ScreenSize screen) {
  host::shell::UniqueFd file = TRY_CONTEXT(host::shell::open_image_file(path), fmt::format("open {}", path));
  // Shared by decoding and rendering: the pixels are read as the pipeline asks for them, so a
  // damaged file may show itself only while rendering.
  const std::string decode_context = fmt::format("decode {}", path);
  // One pass over the file: the pixels stream through the whole pipeline.
  host::shell::WallpaperImage decoded =
      TRY_CONTEXT(host::shell::decode_image(file, host::shell::PixelAccess::single_pass), decode_context);
  host::shell::PixelBuffer image = TRY_CONTEXT(render(decoded, backdrop_size(screen)), decode_context);
  // Only the size is asked of decoded now, since its single pass is used up. Each side is at least
  // 1, so a ratio of the two can be formed.
  return Backdrop{.image = std::move(image),
                  .source_width = std::max(decoded.width(), 1u),
                  .source_height = std::max(decoded.height(), 1u)};
}

// An unknown screen size is no error: a default one takes its place, and quarter() keeps the
// picture at least 1 by 1.
base::Result<Backdrop> prepare_backdrop(const std::string& path) {
  return make_backdrop(path, host::shell::primary_screen_size().value_or(host::shell::ScreenSize{}));
}

}  // namespace kivora::app
