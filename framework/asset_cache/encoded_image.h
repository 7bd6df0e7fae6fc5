#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/platform/image_format.h"

namespace brix {

// An image held in memory, not yet decoded. Shared between the element that shows it and the
// load that decodes it.
struct EncodedImage {
  std::vector<uint8_t> bytes;
  // The hash of the bytes (their length, then the bytes), computed once: the image's identity
  // in the asset cache, whatever record holds the bytes.
  uint64_t id = 0;
  ImageFormat format = ImageFormat::Png;

  static std::shared_ptr<const EncodedImage> make(ImageFormat format, std::vector<uint8_t> bytes);
};

}  // namespace brix
