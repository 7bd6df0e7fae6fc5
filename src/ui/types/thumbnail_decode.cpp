/*
 * Turns a file path and a size into a cache entry. The extension alone picks the route: an SVG
 * file is read and its bytes are kept, while a raster file is read, decoded under limits and
 * shrunk if it doesn't fit. Errors travel up as base::Result through TRY, and read_thumbnail turns
 * them into FailedThumbnail, so its callers get an entry for a bad file too.
 */
#include "src/ui/types/thumbnail_decode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "base/log.h"
#include "framework/asset_cache/image_decoding.h"
#include "host/shell/image_decoder.h"
#include "host/shell/rgba_thumbnail.h"

namespace kivora::ui::types {
namespace {

using host::shell::ImageCodec;

// No picture the widget or the pages show comes near this; a larger file is not read.
constexpr uint64_t kLargestThumbnailFile = 64ull << 20;

// Changes A to Z and leaves other bytes alone, whatever the locale, so UTF-8 bytes in a path pass
// through unharmed.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowercase_extension(std::string_view path) {
  // The search covers the whole path, not just the file name, so a dot in a folder can be the one
  // found. The text after it then holds a slash and matches no format.
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(), ascii_lower);
  return extension;
}

base::Result<std::vector<uint8_t>> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::Error::from_errno(errno).context(fmt::format("open {}", path));
  std::vector<uint8_t> bytes;
  char chunk[64 * 1024];
  // The last, short chunk makes read fail, yet gcount still counts its bytes; without that second
  // test the file's tail would be lost. 100,000 bytes arrive as 65,536, then 34,464, then 0, which
  // ends the loop.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    // Tested after each chunk, so an oversized file is given up at most 64 KiB past the limit
    // instead of being read whole. A file of exactly 64 MiB passes.
    if (bytes.size() > kLargestThumbnailFile)
      return base::Error(fmt::format("the file is larger than {} bytes", kLargestThumbnailFile));
  }
  // Reaching the end sets eofbit and failbit but not badbit, so this picks out real read errors.
  if (file.bad()) return base::Error::from_errno(errno).context(fmt::format("read {}", path));
  return bytes;
}

uint32_t scaled_side(uint32_t side, double factor) {
  const double scaled = std::round(side * factor);
  // Converting a double that is out of range for uint32_t is undefined, so the value is capped
  // before the cast.
  if (scaled >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return std::max<uint32_t>(1, static_cast<uint32_t>(scaled));
}

base::Result<std::shared_ptr<const brix::DecodedImage>> decode_raster(const std::string& path, uint32_t size) {
  // Settled before the file is opened, so a path without a known raster extension costs no disk
  // access.
  const std::optional<ImageCodec> codec = codec_of_extension(path);
  if (!codec) return base::Error("the file's extension names no image format");
  const std::vector<uint8_t> bytes = TRY(read_file(path));
  const host::shell::DecoderLimits limits{.max_allocation_bytes = brix::kImageAllocationLimit,
                                          .max_frame_bytes = brix::kImageAllocationLimit,
                                          .max_total_frame_bytes = brix::kImageAllocationLimit,
                                          .max_pixels = brix::kDecodedPixelLimit};
  const host::shell::ImageDecoder decoder = TRY(host::shell::ImageDecoder::create(std::span(bytes), *codec, limits));
  host::shell::RgbaFrame frame = TRY(decoder.decode(TRY(decoder.orientation())));
  // Measured on the decoded frame, which is what will be shrunk. A picture that already fits skips
  // the resampling.
  const host::shell::PixelSize fitted = thumbnail_size({frame.width, frame.height}, size);
  if (fitted != host::shell::PixelSize{frame.width, frame.height})
    frame = TRY(host::shell::shrink_rgba(frame, fitted.width, fitted.height));
  return std::shared_ptr<const brix::DecodedImage>(
      brix::DecodedImage::from_rgba(frame.width, frame.height, std::move(frame.rgba)));
}

}  // namespace

host::shell::PixelSize thumbnail_size(host::shell::PixelSize picture, uint32_t size) {
  if (picture.width <= size && picture.height <= size) return picture;
  // The smaller ratio wins, so both sides fit: 4000 × 2000 at 480 gives min(0.12, 0.24) = 0.12,
  // hence 480 × 240. At least one side is larger than size here, so the factor is below 1.
  const double factor = std::min(static_cast<double>(size) / picture.width, static_cast<double>(size) / picture.height);
  return {scaled_side(picture.width, factor), scaled_side(picture.height, factor)};
}

std::optional<ImageCodec> codec_of_extension(std::string_view path) {
  const std::string extension = lowercase_extension(path);
  if (extension == "png") return ImageCodec::png;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif") return ImageCodec::jpeg;
  if (extension == "webp") return ImageCodec::webp;
  if (extension == "gif") return ImageCodec::gif;
  if (extension == "bmp") return ImageCodec::bmp;
  if (extension == "tif" || extension == "tiff") return ImageCodec::tiff;
  if (extension == "ico") return ImageCodec::ico;
  if (extension == "pbm" || extension == "pgm" || extension == "ppm" || extension == "pnm") return ImageCodec::pnm;
  return std::nullopt;
}

bool names_svg(std::string_view path) { return lowercase_extension(path) == "svg"; }

ThumbnailEntry read_thumbnail(const std::string& path, uint32_t size) {
  if (names_svg(path)) {
    // The size plays no part for an SVG, and its markup is not examined here: a file that can be
    // read counts as a success.
    base::Result<std::vector<uint8_t>> bytes = read_file(path);
    if (!bytes) return FailedThumbnail{};
    return SvgThumbnail{brix::EncodedImage::make(brix::ImageFormat::Svg, std::move(bytes).value())};
  }
  base::Result<std::shared_ptr<const brix::DecodedImage>> image = decode_raster(path, size);
  if (!image) {
    LOG_DEBUG(kTypesLog, "image load {}: {}", path, image.error().to_string());
    return FailedThumbnail{};
  }
  return RasterThumbnail{std::move(image).value()};
}

}  // namespace kivora::ui::types
