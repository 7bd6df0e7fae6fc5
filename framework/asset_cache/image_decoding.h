#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/svg_renderer/decoded_image.h"

namespace host::shell {
enum class ImageCodec : uint8_t;
}

namespace brix {

class SvgRenderer;
struct EncodedImage;

// What one decode may take. Images come from outside, so besides the allocation limit of still
// images and the frame limit of GIF frames, every image is held to a number of pixels, and all
// frames of an animation together to the allocation limit, before a pixel is decoded.
inline constexpr uint64_t kImageAllocationLimit = 536'870'912;
inline constexpr uint64_t kGifFrameMemoryLimit = 50'000'000;
inline constexpr uint64_t kDecodedPixelLimit = 100'000'000;

// The image decoded by its declared format: raster formats by their decoders, SVG drawn by the
// renderer at scale 1.
base::Result<std::shared_ptr<DecodedImage>> decode_image_by_format(const EncodedImage& image,
                                                                   const SvgRenderer& svg_renderer);

// A still image of a raster format as one frame, turned as its orientation asks.
base::Result<std::vector<ImageFrame>> decode_raster_image(std::span<const uint8_t> bytes,
                                                          host::shell::ImageCodec codec);
// Every frame of a GIF that decodes, in order with its delay.
base::Result<std::vector<ImageFrame>> decode_gif_frames(std::span<const uint8_t> bytes);
// The frames of an animated WebP, or a still one's single frame.
base::Result<std::vector<ImageFrame>> decode_webp_frames(std::span<const uint8_t> bytes);

// "<label> could not be decoded: all frames failed".
base::Error image_decode_error(std::string_view label);

}  // namespace brix
