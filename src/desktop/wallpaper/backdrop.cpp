#include "src/desktop/wallpaper/backdrop.h"

#include <fmt/format.h>

#include <algorithm>

namespace kivora::app {
namespace {

uint32_t quarter(uint32_t side) { return std::max<uint32_t>((side >= 2 ? side : 1) / kBackdropDivisor, 1); }

base::Result<host::shell::PixelBuffer> render(const host::shell::DecodedImage& decoded, host::shell::ScreenSize size) {
  // Reduced before it is blurred, so that the blur works on a sixteenth of the screen. An
  // opaque picture gets its alpha channel last, which leaves the same pixels for less work.
  host::shell::WallpaperImage srgb = TRY(host::shell::to_srgb(decoded.pixels));
  host::shell::WallpaperImage covered =
      TRY(host::shell::scale_to_cover(srgb, host::shell::cover_geometry(decoded.size, size)));
  host::shell::WallpaperImage blurred = TRY(host::shell::gaussian_blur(covered, kBackdropBlurSigma));
  return host::shell::read_pixels(TRY(host::shell::to_rgba(blurred)));
}

}  // namespace

host::shell::ScreenSize backdrop_size(host::shell::ScreenSize screen) {
  return {quarter(screen.width), quarter(screen.height)};
}

base::Result<Backdrop> make_backdrop(const std::string& path, host::shell::ScreenSize screen) {
  host::shell::UniqueFd file = TRY_CONTEXT(host::shell::open_image_file(path), fmt::format("open {}", path));
  const std::string decode_context = fmt::format("decode {}", path);
  const host::shell::ScreenSize size = backdrop_size(screen);
  // One pass over the file: the pixels stream through the whole pipeline.
  host::shell::DecodedImage decoded = TRY_CONTEXT(
      host::shell::decode_image(file, host::shell::PixelAccess::single_pass, {}, size), decode_context);
  host::shell::PixelBuffer image = TRY_CONTEXT(render(decoded, size), decode_context);
  return Backdrop{.image = std::move(image),
                  .source_width = std::max(decoded.size.width, 1u),
                  .source_height = std::max(decoded.size.height, 1u)};
}

base::Result<Backdrop> prepare_backdrop(const std::string& path) {
  return make_backdrop(path, host::shell::primary_screen_size().value_or(host::shell::ScreenSize{}));
}

}  // namespace kivora::app
