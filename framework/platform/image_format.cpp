#include "framework/platform/image_format.h"

#include <array>
#include <utility>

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

}  // namespace brix
