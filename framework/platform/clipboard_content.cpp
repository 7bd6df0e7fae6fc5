#include "framework/platform/clipboard_content.h"

#include "base/fx_hash.h"

namespace brix {

std::string_view image_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "Png";
    case ImageFormat::Jpeg:
      return "Jpeg";
    case ImageFormat::Webp:
      return "Webp";
    case ImageFormat::Gif:
      return "Gif";
    case ImageFormat::Svg:
      return "Svg";
    case ImageFormat::Bmp:
      return "Bmp";
    case ImageFormat::Tiff:
      return "Tiff";
    case ImageFormat::Ico:
      return "Ico";
    case ImageFormat::Pnm:
      return "Pnm";
  }
  return "Png";
}

std::string_view image_format_mime_type(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "image/png";
    case ImageFormat::Jpeg:
      return "image/jpeg";
    case ImageFormat::Webp:
      return "image/webp";
    case ImageFormat::Gif:
      return "image/gif";
    case ImageFormat::Svg:
      return "image/svg+xml";
    case ImageFormat::Bmp:
      return "image/bmp";
    case ImageFormat::Tiff:
      return "image/tiff";
    case ImageFormat::Ico:
      return "image/ico";
    case ImageFormat::Pnm:
      return "image/x-portable-anymap";
  }
  return "image/png";
}

Image Image::from_bytes(ImageFormat format, std::string bytes) {
  base::FxHasher hasher;
  hasher.add_bytes(bytes);
  uint64_t id = hasher.finish();
  return Image{format, std::move(bytes), id};
}

}  // namespace brix
