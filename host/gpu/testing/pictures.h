#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu/context.h"
#include "host/gpu/objects.h"

// Known pictures for present tests, drawn by formula so every byte is predictable.
namespace host::gpu::testing {

// BGRA8 pixels, premultiplied: colour gradients, a grid of lines, and (unless opaque) alpha
// that falls from 255 at the left to 0 at the right.
inline std::vector<uint8_t> known_picture(uint32_t width, uint32_t height, bool opaque, uint8_t seed = 0) {
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
      const bool line = (x + seed) % 16 == 0 || (y + seed) % 16 == 0;
      uint32_t alpha = opaque ? 255 : 255 - (x * 255) / (width > 1 ? width - 1 : 1);
      uint32_t b = line ? 255 : (x * 7 + seed) & 0xFF;
      uint32_t g = line ? 255 : (y * 5 + seed) & 0xFF;
      uint32_t r = line ? 0 : ((x ^ y) + seed) & 0xFF;
      p[0] = uint8_t(b * alpha / 255);
      p[1] = uint8_t(g * alpha / 255);
      p[2] = uint8_t(r * alpha / 255);
      p[3] = uint8_t(alpha);
    }
  }
  return pixels;
}

inline void fill(Context& context, Texture& texture, const std::vector<uint8_t>& pixels) {
  context.update_subresource(texture, nullptr, pixels.data(), texture.desc().width * 4);
}

// Writes BGRA8 pixels to a PNG through cairo, which reads them as premultiplied ARGB32 and
// keeps pixels of alpha 255 exactly.
inline void write_png(const std::string& path, std::vector<uint8_t> pixels, uint32_t width, uint32_t height) {
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, int(width), int(height), int(width) * 4);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

}  // namespace host::gpu::testing
