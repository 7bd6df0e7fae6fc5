#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brix {

// The formats an image in memory can be declared to have.
enum class ImageFormat : uint8_t { Png, Jpeg, Webp, Gif, Svg, Bmp, Tiff, Ico, Pnm };

// The format whose MIME type is exactly the text ("image/jpg" and "image/tif" besides).
std::optional<ImageFormat> image_format_from_mime_type(std::string_view mime_type);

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
