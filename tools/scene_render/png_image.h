#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace scene_render {

// Four bytes per pixel in B, G, R, A order, rows packed.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A PNG file's pixels with straight (not premultiplied) alpha.
base::Result<Picture> read_png(const std::string& path);
// How many channel values of two pictures of one size differ by more than `tolerance`.
size_t count_differing(const Picture& a, const Picture& b, int tolerance);
// Writes premultiplied pixels as a PNG file.
base::Result<void> write_png(const std::string& path, const Picture& picture);

}  // namespace scene_render
