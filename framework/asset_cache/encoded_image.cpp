#include "framework/asset_cache/encoded_image.h"

#include <array>
#include <utility>

#include "base/fx_hash.h"

namespace brix {

std::optional<ImageFormat> image_format_from_mime_type(std::string_view mime_type) {
  static constexpr std::array<std::pair<std::string_view, ImageFormat>, 11> kMimeTypes = {{
      {"image/png", ImageFormat::Png},
      {"image/jpeg", ImageFormat::Jpeg},
      {"image/webp", ImageFormat::Webp},
      {"image/gif", ImageFormat::Gif},
      {"image/svg+xml", ImageFormat::Svg},
      {"image/bmp", ImageFormat::Bmp},
      {"image/tiff", ImageFormat::Tiff},
      {"image/ico", ImageFormat::Ico},
      {"image/x-portable-anymap", ImageFormat::Pnm},
      {"image/jpg", ImageFormat::Jpeg},
      {"image/tif", ImageFormat::Tiff},
  }};
  for (const auto& [text, format] : kMimeTypes) {
    if (text == mime_type) return format;
  }
  return std::nullopt;
}

std::shared_ptr<const EncodedImage> EncodedImage::make(ImageFormat format, std::vector<uint8_t> bytes) {
  base::FxHasher hasher;
  hasher.add_word(bytes.size());
  hasher.add_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const uint64_t id = hasher.finish();
  return std::make_shared<const EncodedImage>(EncodedImage{std::move(bytes), id, format});
}

}  // namespace brix
