#pragma once

#include <cstddef>
#include <string_view>

namespace kivora::net {

// How much of a body's beginning decides whether it is an image.
inline constexpr std::size_t kImageSniffBytes = 512;

// True when the body begins with the leading bytes of one of the image formats the cache
// keeps: PNG, JPEG, GIF, WebP, TIFF, DDS, BMP, ICO, Radiance HDR, AVIF, OpenEXR, QOI, PNM or
// farbfeld.
bool has_image_signature(std::string_view body);

// True when the first kImageSniffBytes of the body (all of it when shorter) contain "<svg",
// letter case as written.
bool looks_like_svg(std::string_view body);

// What the image download keeps: a body with an image signature, or SVG text. Only the first
// kImageSniffBytes are looked at.
bool is_image_body(std::string_view body);

}  // namespace kivora::net
