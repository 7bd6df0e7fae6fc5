#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivora::demo {

// A PNG file (8-bit RGB, no interlacing) of the pixels, three bytes per pixel, rows top first.
std::string encode_png(uint32_t width, uint32_t height, std::string_view rgb);

// A picture made from its name alone: a diagonal gradient between two colours that the name
// picks, crossed by a few bands, so that each name gives a picture of its own.
std::string picture_png(std::string_view name, uint32_t width, uint32_t height);

}  // namespace kivora::demo
