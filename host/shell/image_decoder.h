#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"

// Images held in memory decoded by libvips into 8-bit RGBA frames, for the framework's image
// assets. The bytes come from outside (feeds, downloads, files), so the header is read and held
// to the limits before any pixel is decoded: a small file that claims a huge picture is refused
// without the picture's memory ever being asked for.
namespace host::shell {

// The decoder to read an image with; the bytes must hold that format.
enum class ImageCodec : uint8_t { png, jpeg, webp, gif, bmp, tiff, ico, pnm };

// Zero means no limit.
struct DecoderLimits {
  // What decoding a still image may allocate: the decoded samples and the 8-bit RGBA copy.
  uint64_t max_allocation_bytes = 0;
  // The RGBA bytes of one frame of an animation.
  uint64_t max_frame_bytes = 0;
  // The RGBA bytes of all frames of one image together.
  uint64_t max_total_frame_bytes = 0;
  // The pixels of all frames of one image together.
  uint64_t max_pixels = 0;
};

// Pixels of 8 bits per channel in red, green, blue, alpha order, alpha not premultiplied, rows
// top to bottom without padding.
struct RgbaFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
  uint32_t delay_ms = 0;  // how long an animation shows the frame
};

// An EXIF orientation tag: 1 as stored, 3 turned by 180 degrees, 6 and 8 by 90 and 270
// degrees (which exchange width and height), 2, 4, 5 and 7 their mirrored variants.
using ImageOrientation = uint8_t;

class ImageDecoder {
 public:
  // Reads the header and checks the limits. `bytes` must outlive the decoder.
  static base::Result<ImageDecoder> create(std::span<const uint8_t> bytes, ImageCodec codec,
                                           const DecoderLimits& limits);
  ImageDecoder(ImageDecoder&&) noexcept;
  ImageDecoder& operator=(ImageDecoder&&) noexcept;
  ~ImageDecoder();

  // More than one for an animation.
  uint32_t frame_count() const { return frame_count_; }

  // The orientation the file asks for, 1 where it says nothing.
  base::Result<ImageOrientation> orientation() const;
  // The whole image, turned by the orientation, as RGBA (a missing alpha channel opaque; grey,
  // 16-bit and floating-point samples converted by libvips's sRGB conversion).
  base::Result<RgbaFrame> decode(ImageOrientation orientation) const;
  // One frame of an animation as the file shows it, composed over the frames before it.
  base::Result<RgbaFrame> decode_frame(uint32_t index) const;

 private:
  struct Header;
  ImageDecoder(std::span<const uint8_t> bytes, ImageCodec codec, std::unique_ptr<Header> header, uint32_t frame_count);

  std::span<const uint8_t> bytes_;
  ImageCodec codec_;
  std::unique_ptr<Header> header_;
  uint32_t frame_count_ = 1;
};

}  // namespace host::shell
