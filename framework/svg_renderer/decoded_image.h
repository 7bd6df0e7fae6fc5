#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace brix {

// One frame of a decoded image: BGRA pixels with straight alpha, rows of width × 4 bytes.
struct ImageFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgra;
  std::optional<std::chrono::milliseconds> delay;  // none for a still image
};

// A decoded image with its frames, a process-wide unique id and the scale it was drawn at.
struct DecodedImage {
  uint64_t id = 0;
  std::vector<ImageFrame> frames;
  float scale_factor = 1;
};

// The next id from the process-wide image id counter.
uint64_t next_image_id();

}  // namespace brix
