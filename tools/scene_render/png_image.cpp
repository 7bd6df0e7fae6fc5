#include "tools/scene_render/png_image.h"

#include <cstdlib>

#include <cairo.h>

#include <fmt/format.h>

namespace scene_render {

base::Result<Picture> read_png(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return base::Error(fmt::format("read {}: {}", path, cairo_status_to_string(status)));
  }
  cairo_surface_flush(surface);
  Picture out;
  out.width = uint32_t(cairo_image_surface_get_width(surface));
  out.height = uint32_t(cairo_image_surface_get_height(surface));
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const bool has_alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint8_t* in = data + size_t(y) * stride + x * 4;
      uint8_t* p = &out.pixels[(size_t(y) * out.width + x) * 4];
      const uint8_t alpha = has_alpha ? in[3] : 255;
      for (int c = 0; c < 3; ++c) p[c] = alpha == 0 ? 0 : uint8_t(std::min(255, (in[c] * 255 + alpha / 2) / alpha));
      p[3] = alpha;
    }
  }
  cairo_surface_destroy(surface);
  return out;
}

base::Result<void> write_png(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> pixels = picture.pixels;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, int(picture.width),
                                                                 int(picture.height), int(picture.width * 4));
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return base::Error(fmt::format("write {}: {}", path, cairo_status_to_string(status)));
  return {};
}

size_t count_differing(const Picture& a, const Picture& b, int tolerance) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    differing += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > tolerance;
  }
  return differing;
}

}  // namespace scene_render
