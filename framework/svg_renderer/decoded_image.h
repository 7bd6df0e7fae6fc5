#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace brix {

// How long an animation shows a frame: numerator / denominator milliseconds; 0/1 for a still
// image.
struct FrameDelay {
  uint32_t numerator = 0;
  uint32_t denominator = 1;
  friend bool operator==(const FrameDelay&, const FrameDelay&) = default;
};

// One frame of a decoded image: BGRA pixels with straight alpha, rows of width × 4 bytes.
struct ImageFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgra;
  FrameDelay delay;
};

// A decoded image with its frames, a process-wide unique id and the number of its pixels per
// logical pixel. Shared, and never changed once made.
struct DecodedImage {
  uint64_t id = 0;
  std::vector<ImageFrame> frames;
  float scale_factor = 1;

  // A still image of 8-bit RGBA pixels (rows of width × 4 bytes), turned into BGRA in place,
  // with the next id.
  static std::shared_ptr<DecodedImage> from_rgba(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);
};

// The next id from the process-wide image id counter.
uint64_t next_image_id();

// Exchanges the red and blue bytes of every four-byte pixel.
void swap_red_and_blue(std::vector<uint8_t>& pixels);

}  // namespace brix
