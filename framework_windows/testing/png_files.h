#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Pictures of the renderer's tests, written where a developer can open them.
namespace brix_windows::testing {

// Writes BGRA bytes (alpha made opaque) as a PNG in the test's temporary folder; the path.
inline std::string save_png(const std::string& name, std::vector<uint8_t> pixels, uint32_t width, uint32_t height) {
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  const std::string path = ::testing::TempDir() + name + ".png";
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, int(width), int(height), int(width * 4));
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  return path;
}

// The BGRA bytes of a PNG of the given size; empty when it cannot be read or has another size.
inline std::vector<uint8_t> read_png(const std::string& path, uint32_t width, uint32_t height) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint8_t> out;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(surface) == int(width) &&
      cairo_image_surface_get_height(surface) == int(height)) {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; y < height; ++y) out.insert(out.end(), data + y * stride, data + y * stride + width * 4);
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace brix_windows::testing
