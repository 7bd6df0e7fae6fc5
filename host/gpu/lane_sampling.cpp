#include <cstring>

#include "host/gpu/lane_math.h"
#include "host/gpu/program.h"
#include "host/gpu/texel_format.h"

// Point and filtered reads of lanes of pixels: where every tap lies inside the texture, all
// lanes are read (and weighed) at once; elsewhere each lane takes the scalar read.
namespace host::gpu::inline HOST_GPU_LANES {
namespace {

LaneFloat4 lerp(const LaneFloat4& a, const LaneFloat4& b, LaneF t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// One tap of each lane: the texels at `offset` bytes into the texture, as decode_texel reads
// them (a byte over 255.0f, the same division).
LaneFloat4 load_lanes(const TextureBinding& texture, const int64_t (&offset)[lane_count]) {
  const auto unorm = [](LaneU bytes) { return __builtin_convertvector(LaneI(bytes), LaneF) / 255.0f; };
  LaneU packed{};
  if (texture.format == Format::r8_unorm) {
    for (int i = 0; i < lane_count; ++i) packed[i] = texture.data[offset[i]];
    return {unorm(packed), LaneF{}, LaneF{}, lanes::splat(1.0f)};
  }
  for (int i = 0; i < lane_count; ++i) {
    uint32_t texel;
    std::memcpy(&texel, texture.data + offset[i], 4);
    packed[i] = texel;
  }
  const LaneF c0 = unorm(packed & 0xFF), c1 = unorm((packed >> 8) & 0xFF);
  const LaneF c2 = unorm((packed >> 16) & 0xFF), c3 = unorm(packed >> 24);
  if (texture.format == Format::bgra8_unorm) return {c2, c1, c0, c3};
  return {c0, c1, c2, c3};
}

// The reads of the active lanes; the others give zero.
LaneFloat4 only_active(LaneI active, const LaneFloat4& s) {
  const LaneF none{};
  return {lanes::select(active, s.x, none), lanes::select(active, s.y, none), lanes::select(active, s.z, none),
          lanes::select(active, s.w, none)};
}

}  // namespace

LaneFloat4 sample_texture_lanes(const TextureBinding& texture, const SamplerDesc& sampler, LaneF u, LaneF v,
                                LaneI active) {
  const bool eight_bit = texture.format == Format::r8_unorm || texture.format == Format::bgra8_unorm ||
                         texture.format == Format::rgba8_unorm;
  if (sampler.filter == Filter::point && eight_bit) {
    const LaneF tx = u * static_cast<float>(texture.width), ty = v * static_cast<float>(texture.height);
    // Where every lane's texel lies inside the texture, no address mode applies and the floor
    // of a non-negative coordinate is its truncation: one tap of all lanes at once, as a
    // layer's tiles are drawn. It took a scrolled page drawn from its layer's tiles from 41.8
    // to 23.5 ms a frame (bench/scroll_layers_bench, BM_ScrollPresentedLayersOn).
    const LaneI inside = (tx >= 0.0f) & (tx < float(texture.width)) & (ty >= 0.0f) & (ty < float(texture.height));
    if (lanes::all(inside | ~active)) {
      const LaneI ix = __builtin_convertvector(tx, LaneI) & active, iy = __builtin_convertvector(ty, LaneI) & active;
      const int64_t texel = bytes_per_texel(texture.format);
      int64_t at[lane_count];
      for (int i = 0; i < lane_count; ++i) at[i] = int64_t{iy[i]} * texture.row_pitch + int64_t{ix[i]} * texel;
      return only_active(active, load_lanes(texture, at));
    }
  }
  if (sampler.filter == Filter::linear && eight_bit && texture.width >= 2 && texture.height >= 2) {
    LaneF tx = u * static_cast<float>(texture.width);
    LaneF ty = v * static_cast<float>(texture.height);
    tx = tx - 0.5f;
    ty = ty - 0.5f;
    // Where all four texels of every lane lie inside the texture, no address mode applies and
    // the floor of a non-negative coordinate is its truncation.
    const LaneI inside =
        (tx >= 0.0f) & (tx < float(texture.width - 1)) & (ty >= 0.0f) & (ty < float(texture.height - 1));
    if (lanes::all(inside | ~active)) {
      const LaneI ix = __builtin_convertvector(tx, LaneI) & active, iy = __builtin_convertvector(ty, LaneI) & active;
      const LaneF fx = __builtin_convertvector(ix, LaneF), fy = __builtin_convertvector(iy, LaneF);
      const LaneF wx = tx - fx, wy = ty - fy;
      const int64_t texel = bytes_per_texel(texture.format);
      int64_t top[lane_count], bottom[lane_count], top_right[lane_count], bottom_right[lane_count];
      for (int i = 0; i < lane_count; ++i) {
        top[i] = int64_t{iy[i]} * texture.row_pitch + int64_t{ix[i]} * texel;
        bottom[i] = top[i] + (active[i] != 0 ? texture.row_pitch : 0);
        top_right[i] = top[i] + (active[i] != 0 ? texel : 0);
        bottom_right[i] = bottom[i] + (active[i] != 0 ? texel : 0);
      }
      // Every lane at a texel centre: a weight of zero leaves the first tap as it is
      // (a + (b - a) * 0 is a), so the other three need not be read.
      if (lanes::all(((wx == 0.0f) & (wy == 0.0f)) | ~active)) return only_active(active, load_lanes(texture, top));
      const LaneFloat4 upper = lerp(load_lanes(texture, top), load_lanes(texture, top_right), wx);
      const LaneFloat4 lower = lerp(load_lanes(texture, bottom), load_lanes(texture, bottom_right), wx);
      return only_active(active, lerp(upper, lower, wy));
    }
  }
  LaneFloat4 out{};
  for (int i = 0; i < lane_count; ++i) {
    if (active[i] == 0) continue;
    const Float4 s = sample_texture(texture, sampler, u[i], v[i]);
    out.x[i] = s.x;
    out.y[i] = s.y;
    out.z[i] = s.z;
    out.w[i] = s.w;
  }
  return out;
}

}  // namespace host::gpu::inline HOST_GPU_LANES
