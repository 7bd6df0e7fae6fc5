#pragma once

#include <cstdint>

namespace kivora::net {

// What the refresh downloads an image for. The download hands it back unchanged with its
// result, and a stored wallpaper is what tells the refresh's progress to look for a new one.
enum class ImageTag : uint8_t { IconOrThumbnail = 0, Wallpaper = 1 };

}  // namespace kivora::net
