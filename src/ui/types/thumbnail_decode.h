#pragma once

// Reading one thumbnail from disk: the file's format is the one its extension names, never
// guessed from its bytes, and the picture is shrunk to the size before it reaches a texture.
// The files come from feeds, so every decode is held to the framework's image limits before a
// pixel is decoded. Runs on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/shell/wallpaper_image.h"
#include "src/ui/types/thumbnail_cache.h"

namespace host::shell {
enum class ImageCodec : uint8_t;
}

namespace kivora::ui::types {

inline constexpr const char* kTypesLog = "kivora::ui::types";

// The smallest size a thumbnail is asked at; smaller asks get this.
inline constexpr uint32_t kSmallestThumbnail = 16;

// A picture that fits inside size × size keeps its size; a larger one is shrunk to fit, its
// proportions kept: each side times min(size / width, size / height), rounded, at least 1.
host::shell::PixelSize thumbnail_size(host::shell::PixelSize picture, uint32_t size);

// The raster format the text after the path's last "." names, ASCII case ignored; none
// without an extension or for one that names no format the decoder reads.
std::optional<host::shell::ImageCodec> codec_of_extension(std::string_view path);

// Whether the path names an SVG file, ASCII case ignored.
bool names_svg(std::string_view path);

// The file as a thumbnail of `size`: an SVG file's bytes, a raster picture decoded and shrunk,
// or a failure (a raster one logged at debug level).
ThumbnailEntry read_thumbnail(const std::string& path, uint32_t size);

}  // namespace kivora::ui::types
