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

}  // namespace brix_windows::testing
