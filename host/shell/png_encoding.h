#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace host::shell {

// The kind of the error of `reencode_as_png` when the image decoded but would not encode.
struct PngEncodingFailed {};

// An encoded raster image (JPEG, WebP, GIF, BMP, TIFF, PNG) as a PNG file of the same pixel
// layout. Images of more than 100 million pixels are refused before they are decoded.
base::Result<std::string> reencode_as_png(std::string_view file);

}  // namespace host::shell
