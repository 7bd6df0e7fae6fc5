#include "host/gpu/output_merger.h"

#include <cstring>

namespace host::gpu::inline HOST_GPU_LANES {
namespace {

struct Color {
  LaneF c[4];
};

using lanes::float_to_unorm8;
using lanes::load_texels;
using lanes::saturate;
using lanes::splat;
using lanes::store_texels;
using lanes::unorm8_to_float;

// Shifts of the red, green, blue and alpha bytes within a four-byte texel.
struct ByteOrder {
  int shift[4];
};
constexpr ByteOrder bgra_order{{16, 8, 0, 24}};
constexpr ByteOrder rgba_order{{0, 8, 16, 24}};

inline bool reads_second_source(BlendFactor f) {
  return f == BlendFactor::src1_color || f == BlendFactor::inv_src1_color || f == BlendFactor::src1_alpha ||
         f == BlendFactor::inv_src1_alpha;
}

inline Color unpack(LaneU packed, const ByteOrder& order) {
  Color color;
  for (int k = 0; k < 4; ++k) color.c[k] = unorm8_to_float((packed >> order.shift[k]) & 0xFF);
  return color;
}

inline LaneU pack(const Color& color, const ByteOrder& order) {
  LaneU packed{};
  for (int k = 0; k < 4; ++k) packed |= float_to_unorm8(color.c[k]) << order.shift[k];
  return packed;
}

// Which bits of each texel the write mask lets through.
inline uint32_t mask_bits(uint8_t mask, const ByteOrder& order) {
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    if (mask & (1 << k)) bits |= 0xFFu << order.shift[k];
  }
  return bits;
}

inline LaneF factor(BlendFactor f, int channel, const Color& src, const Color& src1, const Color& dst) {
  switch (f) {
    case BlendFactor::zero: return splat(0);
    case BlendFactor::one: return splat(1);
    case BlendFactor::src_color: return src.c[channel];
    case BlendFactor::inv_src_color: return 1.0f - src.c[channel];
    case BlendFactor::src_alpha: return src.c[3];
    case BlendFactor::inv_src_alpha: return 1.0f - src.c[3];
    case BlendFactor::dest_alpha: return dst.c[3];
    case BlendFactor::inv_dest_alpha: return 1.0f - dst.c[3];
    case BlendFactor::dest_color: return dst.c[channel];
    case BlendFactor::inv_dest_color: return 1.0f - dst.c[channel];
    case BlendFactor::src1_color: return src1.c[channel];
    case BlendFactor::inv_src1_color: return 1.0f - src1.c[channel];
    case BlendFactor::src1_alpha: return src1.c[3];
    case BlendFactor::inv_src1_alpha: return 1.0f - src1.c[3];
  }
  return splat(0);
}

inline LaneF combine(BlendOp op, LaneF s, LaneF d, LaneF sf, LaneF df) {
  switch (op) {
    case BlendOp::add: return s * sf + d * df;
    case BlendOp::subtract: return s * sf - d * df;
    case BlendOp::rev_subtract: return d * df - s * sf;
    case BlendOp::min: return s < d ? s : d;
    case BlendOp::max: return s > d ? s : d;
  }
  return s;
}

inline bool is_alpha_blend(const BlendDesc& b) {
  return b.src == BlendFactor::src_alpha && b.dest == BlendFactor::inv_src_alpha && b.op == BlendOp::add &&
         b.src_alpha == BlendFactor::one && b.dest_alpha == BlendFactor::inv_src_alpha && b.op_alpha == BlendOp::add;
}

Color blend_colors(const BlendDesc& blend, const Color& src, const Color& src1, const Color& dst) {
  Color result;
  if (is_alpha_blend(blend)) {
    // The renderer's usual state, without the general factor selection.
    LaneF keep = 1.0f - src.c[3];
    for (int k = 0; k < 3; ++k) result.c[k] = src.c[k] * src.c[3] + dst.c[k] * keep;
    result.c[3] = src.c[3] * 1.0f + dst.c[3] * keep;
    return result;
  }
  for (int k = 0; k < 3; ++k) {
    result.c[k] = combine(blend.op, src.c[k], dst.c[k], factor(blend.src, k, src, src1, dst),
                          factor(blend.dest, k, src, src1, dst));
  }
  result.c[3] = combine(blend.op_alpha, src.c[3], dst.c[3], factor(blend.src_alpha, 3, src, src1, dst),
                        factor(blend.dest_alpha, 3, src, src1, dst));
  return result;
}

void merge_four_bytes(const BlendDesc& blend, const ByteOrder& order, uint8_t* texels, int count, LaneI write,
                      const Color& src, const Color& src1) {
  LaneU old = load_texels(texels, count);
  LaneU packed = pack(blend.enable ? blend_colors(blend, src, src1, unpack(old, order)) : src, order);
  LaneU keep_new = LaneU(write) & mask_bits(blend.write_mask, order);
  store_texels(texels, count, (packed & keep_new) | (old & ~keep_new));
}

void merge_r8(const BlendDesc& blend, uint8_t* texels, int count, LaneI write, const Color& src, const Color& src1) {
  if (!(blend.write_mask & write_red)) return;
  Color result = src;
  if (blend.enable) {
    LaneU bytes{};
    for (int i = 0; i < count; ++i) bytes[i] = texels[i];
    Color dst{{unorm8_to_float(bytes), splat(0), splat(0), splat(1)}};
    result = blend_colors(blend, src, src1, dst);
  }
  LaneU out = float_to_unorm8(result.c[0]);
  for (int i = 0; i < count; ++i) {
    if (write[i]) texels[i] = uint8_t(out[i]);
  }
}

void merge_float(const BlendDesc& blend, uint8_t* texels, int count, LaneI write, const Color& src, const Color& src1) {
  Color result = src;
  if (blend.enable) {
    Color dst{};
    for (int i = 0; i < count; ++i) {
      float v[4];
      std::memcpy(v, texels + i * 16, 16);
      for (int k = 0; k < 4; ++k) dst.c[k][i] = v[k];
    }
    result = blend_colors(blend, src, src1, dst);
  }
  for (int i = 0; i < count; ++i) {
    if (!write[i]) continue;
    for (int k = 0; k < 4; ++k) {
      float value = result.c[k][i];
      if (blend.write_mask & (1 << k)) std::memcpy(texels + i * 16 + k * 4, &value, 4);
    }
  }
}

}  // namespace

bool takes_bgra8_path(const BlendDesc& blend, Format format) {
  return format == Format::bgra8_unorm && blend.write_mask == write_all && (!blend.enable || is_alpha_blend(blend));
}

void merge_lanes(const BlendDesc& blend, Format format, uint8_t* texels, int count, LaneI write,
                 const PixelOutput& output) {
  if (blend.write_mask == 0) return;
  Color src{{output.target0[0], output.target0[1], output.target0[2], output.target0[3]}};
  Color src1{};
  const bool dual_source = blend.enable && (reads_second_source(blend.src) || reads_second_source(blend.dest) ||
                                            reads_second_source(blend.src_alpha) ||
                                            reads_second_source(blend.dest_alpha));
  if (dual_source) src1 = Color{{output.target1[0], output.target1[1], output.target1[2], output.target1[3]}};
  if (format != Format::rgba32_float) {
    // UNORM targets take the program's outputs clamped to [0, 1].
    for (int k = 0; k < 4; ++k) {
      src.c[k] = saturate(src.c[k]);
      if (dual_source) src1.c[k] = saturate(src1.c[k]);
    }
  }
  switch (format) {
    case Format::bgra8_unorm: return merge_four_bytes(blend, bgra_order, texels, count, write, src, src1);
    case Format::rgba8_unorm: return merge_four_bytes(blend, rgba_order, texels, count, write, src, src1);
    case Format::r8_unorm: return merge_r8(blend, texels, count, write, src, src1);
    case Format::rgba32_float: return merge_float(blend, texels, count, write, src, src1);
    case Format::d32_float:
    case Format::unknown: return;
  }
}

}  // namespace host::gpu::inline HOST_GPU_LANES
