/*
 * Turns encoded image bytes into frames of BGRA pixels. decode_image_by_format picks the path by
 * the declared format: SVG goes to the renderer, and the raster formats go through an ImageDecoder
 * created with limits that suit the format. From there still_frame gives one oriented frame and
 * animation_frames gives those that decode, both converting pixels through bgra_frame. Errors
 * travel back as results, except that a broken animation frame is logged and skipped.
 */
#include "framework/asset_cache/image_decoding.h"

#include <fmt/format.h>

#include <utility>

#include "base/log.h"
#include "framework/asset_cache/encoded_image.h"
#include "framework/svg_renderer/svg_renderer.h"
#include "host/shell/image_decoder.h"

namespace brix {
namespace {

using host::shell::DecoderLimits;
using host::shell::ImageCodec;
using host::shell::ImageDecoder;
using host::shell::RgbaFrame;

constexpr const char* kDecodeLog = "brix::platform";

ImageFrame bgra_frame(RgbaFrame frame, FrameDelay delay) {
  // The swap works in place on the frame's own buffer, which is then moved into the result, so the
  // pixels are not copied.
  swap_red_and_blue(frame.rgba);
  return ImageFrame{frame.width, frame.height, std::move(frame.rgba), delay};
}

// The still image the decoder holds, as one frame.
base::Result<std::vector<ImageFrame>> still_frame(const ImageDecoder& decoder) {
  // Decoding takes the orientation as an argument, so it is read first, and a failure to read it
  // fails the whole image.
  const host::shell::ImageOrientation orientation = TRY_CONTEXT(decoder.orientation(), "reading decoder's orientation");
  RgbaFrame frame = TRY_CONTEXT(decoder.decode(orientation), "decoding image");
  std::vector<ImageFrame> frames;
  frames.push_back(bgra_frame(std::move(frame), FrameDelay{}));
  return frames;
}

// The frames that decode; a broken one is left out, and only an animation with none left fails.
base::Result<std::vector<ImageFrame>> animation_frames(const ImageDecoder& decoder, std::string_view label) {
  std::vector<ImageFrame> frames;
  for (uint32_t index = 0; index < decoder.frame_count(); ++index) {
    base::Result<RgbaFrame> frame = decoder.decode_frame(index);
    if (!frame) {
      LOG_DEBUG(kDecodeLog, "\tSkipping {} frame due to decode error: {}", label, frame.error().to_string());
      continue;
    }
    // Read before the frame is moved from on the next line. A delay of 40 ms becomes
    // FrameDelay{40, 1}.
    const uint32_t delay = frame->delay_ms;
    frames.push_back(bgra_frame(std::move(frame).value(), FrameDelay{delay, 1}));
  }
  // Also reached when the decoder reports zero frames. With three frames of which the second is
  // broken, two remain and the skipped one's delay is lost.
  if (frames.empty()) return image_decode_error(label);
  return frames;
}

// Empty for the formats that decode_image_by_format handles in branches of their own.
std::optional<ImageCodec> raster_codec(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return ImageCodec::png;
    case ImageFormat::Jpeg:
      return ImageCodec::jpeg;
    case ImageFormat::Bmp:
      return ImageCodec::bmp;
    case ImageFormat::Tiff:
      return ImageCodec::tiff;
    case ImageFormat::Ico:
      return ImageCodec::ico;
    case ImageFormat::Pnm:
      return ImageCodec::pnm;
    case ImageFormat::Webp:
    case ImageFormat::Gif:
    case ImageFormat::Svg:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

base::Error image_decode_error(std::string_view label) {
  return base::Error(fmt::format("{} could not be decoded: all frames failed", label));
}

base::Result<std::vector<ImageFrame>> decode_raster_image(std::span<const uint8_t> bytes, ImageCodec codec) {
  const DecoderLimits limits{.max_allocation_bytes = kImageAllocationLimit, .max_pixels = kDecodedPixelLimit};
  ImageDecoder decoder = TRY_CONTEXT(ImageDecoder::create(bytes, codec, limits), "creating image decoder");
  return still_frame(decoder);
}

base::Result<std::vector<ImageFrame>> decode_gif_frames(std::span<const uint8_t> bytes) {
  const DecoderLimits limits{.max_frame_bytes = kGifFrameMemoryLimit,
                             .max_total_frame_bytes = kImageAllocationLimit,
                             .max_pixels = kDecodedPixelLimit};
  ImageDecoder decoder = TRY(ImageDecoder::create(bytes, ImageCodec::gif, limits));
  return animation_frames(decoder, "GIF");
}

base::Result<std::vector<ImageFrame>> decode_webp_frames(std::span<const uint8_t> bytes) {
  // The total matters for animations: one frame of 100,000,000 pixels at 4 bytes each takes
  // 400,000,000 bytes, and two would exceed the 536,870,912 allowed.
  const DecoderLimits limits{.max_allocation_bytes = kImageAllocationLimit,
                             .max_total_frame_bytes = kImageAllocationLimit,
                             .max_pixels = kDecodedPixelLimit};
  ImageDecoder decoder = TRY(ImageDecoder::create(bytes, ImageCodec::webp, limits));
  // A single-frame WebP takes the still path, so it is oriented and gets the default delay, and
  // its decode error is returned instead of skipped.
  if (decoder.frame_count() > 1) return animation_frames(decoder, "WebP");
  return still_frame(decoder);
}

base::Result<std::shared_ptr<DecodedImage>> decode_image_by_format(const EncodedImage& image,
                                                                   const SvgRenderer& svg_renderer) {
  std::vector<ImageFrame> frames;
  if (image.format == ImageFormat::Svg) {
    return std::make_shared<DecodedImage>(TRY(svg_renderer.render_to_image(image.bytes, 1.0f)));
  } else if (image.format == ImageFormat::Gif) {
    frames = TRY(decode_gif_frames(image.bytes));
  } else if (image.format == ImageFormat::Webp) {
    frames = TRY(decode_webp_frames(image.bytes));
  } else {
    // The dereference relies on the branches above having taken Svg, Gif and Webp, for which
    // raster_codec is empty. A new format needs a codec there or a branch here.
    frames = TRY(decode_raster_image(image.bytes, *raster_codec(image.format)));
  }
  auto decoded = std::make_shared<DecodedImage>();
  // Drawn only after decoding succeeded, so a failed raster decode takes no id here.
  decoded->id = next_image_id();
  decoded->frames = std::move(frames);
  return decoded;
}

}  // namespace brix
