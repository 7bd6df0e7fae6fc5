#pragma once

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
// Writes premultiplied pixels as a PNG file.
base::Result<void> write_png(const std::string& path, const Picture& picture);

}  // namespace scene_render
