#include "framework/svg_renderer/decoded_image.h"

#include <atomic>
#include <cstring>

namespace brix {

uint64_t next_image_id() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void swap_red_and_blue(std::vector<uint8_t>& pixels) {
  uint8_t* pixel = pixels.data();
  for (size_t i = 0; i + 4 <= pixels.size(); i += 4, pixel += 4) {
    // A word at a time: green and alpha stay, red and blue trade places.
    uint32_t word;
    std::memcpy(&word, pixel, 4);
    word = (word & 0xff00ff00u) | ((word & 0x00ff0000u) >> 16) | ((word & 0x000000ffu) << 16);
    std::memcpy(pixel, &word, 4);
  }
}

std::shared_ptr<DecodedImage> DecodedImage::from_rgba(uint32_t width, uint32_t height, std::vector<uint8_t> rgba) {
  swap_red_and_blue(rgba);
  auto image = std::make_shared<DecodedImage>();
  image->id = next_image_id();
  image->frames.push_back(ImageFrame{width, height, std::move(rgba), FrameDelay{}});
  return image;
}

}  // namespace brix
