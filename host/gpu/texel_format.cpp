#include "host/gpu/texel_format.h"

#include <cstring>

namespace host::gpu {

uint8_t to_unorm8(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  // Adding 1.5 * 2^23 leaves no fraction bits, so the sum rounds to an integer, half to even.
  constexpr float round_even = 12582912.0f;
  float scaled = (value * 255.0f + round_even) - round_even;
  return static_cast<uint8_t>(scaled);
}

void encode_texel(Format format, const Float4& value, uint8_t* texel) {
  switch (format) {
    case Format::bgra8_unorm:
      texel[0] = to_unorm8(value.z);
      texel[1] = to_unorm8(value.y);
      texel[2] = to_unorm8(value.x);
      texel[3] = to_unorm8(value.w);
      return;
    case Format::rgba8_unorm:
      texel[0] = to_unorm8(value.x);
      texel[1] = to_unorm8(value.y);
      texel[2] = to_unorm8(value.z);
      texel[3] = to_unorm8(value.w);
      return;
    case Format::r8_unorm: texel[0] = to_unorm8(value.x); return;
    case Format::rgba32_float: std::memcpy(texel, &value, 16); return;
    case Format::d32_float: std::memcpy(texel, &value.x, 4); return;
    case Format::unknown: return;
  }
}

Float4 decode_texel(Format format, const uint8_t* texel) {
  switch (format) {
    case Format::bgra8_unorm: return {texel[2] / 255.0f, texel[1] / 255.0f, texel[0] / 255.0f, texel[3] / 255.0f};
    case Format::rgba8_unorm: return {texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
    case Format::r8_unorm: return {texel[0] / 255.0f, 0, 0, 1};
    case Format::rgba32_float: {
      Float4 value;
      std::memcpy(&value, texel, 16);
      return value;
    }
    case Format::d32_float: {
      Float4 value{0, 0, 0, 1};
      std::memcpy(&value.x, texel, 4);
      return value;
    }
    case Format::unknown: return {};
  }
  return {};
}

}  // namespace host::gpu
