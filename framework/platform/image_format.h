#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brix {

// The encodings an image's bytes may be in, numbered as they are stored.
enum class ImageFormat : uint8_t { Png = 0, Jpeg = 1, Webp = 2, Gif = 3, Svg = 4, Bmp = 5, Tiff = 6, Ico = 7, Pnm = 8 };

// "Png", "Jpeg", …
std::string_view image_format_name(ImageFormat format);
std::string_view image_format_mime_type(ImageFormat format);
// The format whose MIME type is exactly the text ("image/jpg" and "image/tif" besides).
std::optional<ImageFormat> image_format_from_mime_type(std::string_view mime_type);

}  // namespace brix
