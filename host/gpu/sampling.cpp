#include <cmath>
#include <cstring>

#include "host/gpu/program.h"
#include "host/gpu/texel_format.h"

namespace host::gpu {
namespace {

// Texel index for an address mode. Coordinates beyond a few million texels have lost their
// fraction anyway; they are brought into range before converting to an integer.
int64_t address(float coordinate, uint32_t size, AddressMode mode) {
  constexpr float limit = 16777216.0f;
  if (!(coordinate == coordinate)) coordinate = 0;
  if (coordinate > limit) coordinate = limit;
  if (coordinate < -limit) coordinate = -limit;
  auto index = static_cast<int64_t>(coordinate);
  // Inside the texture every mode gives the index itself; the divisions of wrapping are only
  // for the texels beyond it.
  if (index >= 0 && index < int64_t{size}) return index;
  if (mode == AddressMode::wrap) {
    int64_t n = size;
    return ((index % n) + n) % n;
  }
  if (index < 0) return 0;
  if (index >= int64_t{size}) return size - 1;
  return index;
}

Float4 lerp(const Float4& a, const Float4& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

}  // namespace

Float4 load_texel(const TextureBinding& texture, uint32_t x, uint32_t y) {
  const uint8_t* texel = texture.data + uint64_t{y} * texture.row_pitch + uint64_t{x} * bytes_per_texel(texture.format);
  return decode_texel(texture.format, texel);
}

Float4 sample_texture(const TextureBinding& texture, const SamplerDesc& sampler, float u, float v) {
  float tx = u * static_cast<float>(texture.width);
  float ty = v * static_cast<float>(texture.height);
  if (sampler.filter == Filter::point) {
    int64_t x = address(std::floor(tx), texture.width, sampler.address_u);
    int64_t y = address(std::floor(ty), texture.height, sampler.address_v);
    return load_texel(texture, uint32_t(x), uint32_t(y));
  }
  // Texel centres sit at +0.5: the four texels around the point, weighted by its distance.
  tx -= 0.5f;
  ty -= 0.5f;
  float fx = std::floor(tx);
  float fy = std::floor(ty);
  float wx = tx - fx;
  float wy = ty - fy;
  if (!(wx == wx)) wx = 0;
  if (!(wy == wy)) wy = 0;
  int64_t x0 = address(fx, texture.width, sampler.address_u);
  int64_t x1 = address(fx + 1, texture.width, sampler.address_u);
  int64_t y0 = address(fy, texture.height, sampler.address_v);
  int64_t y1 = address(fy + 1, texture.height, sampler.address_v);
  Float4 top = lerp(load_texel(texture, uint32_t(x0), uint32_t(y0)), load_texel(texture, uint32_t(x1), uint32_t(y0)), wx);
  Float4 bottom =
      lerp(load_texel(texture, uint32_t(x0), uint32_t(y1)), load_texel(texture, uint32_t(x1), uint32_t(y1)), wx);
  return lerp(top, bottom, wy);
}

}  // namespace host::gpu
