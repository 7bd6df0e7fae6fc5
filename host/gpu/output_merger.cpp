#include "host/gpu/output_merger.h"

#include <cstring>

namespace host::gpu {
namespace {

struct Color {
  LaneF c[4];
};

LaneF splat(float value) { return LaneF{} + value; }

LaneF saturate(LaneF v) {
  v = v > 0.0f ? v : splat(0.0f);  // NaN compares false and becomes 0
  return v < 1.0f ? v : splat(1.0f);
}

bool is_unorm(Format format) { return format != Format::rgba32_float; }

Color load(Format format, const uint8_t* texels, int count) {
  Color dst{};
  if (format == Format::rgba32_float) {
    for (int i = 0; i < count; ++i) {
      float v[4];
      std::memcpy(v, texels + i * 16, 16);
      for (int k = 0; k < 4; ++k) dst.c[k][i] = v[k];
    }
    return dst;
  }
  LaneI bytes[4] = {};
  if (format == Format::r8_unorm) {
    for (int i = 0; i < count; ++i) bytes[0][i] = texels[i];
  } else {
    // Channel order in memory: BGRA8 keeps blue first.
    const int order[4] = {format == Format::bgra8_unorm ? 2 : 0, 1, format == Format::bgra8_unorm ? 0 : 2, 3};
    for (int i = 0; i < count; ++i) {
      for (int k = 0; k < 4; ++k) bytes[k][i] = texels[i * 4 + order[k]];
    }
  }
  for (int k = 0; k < 4; ++k) dst.c[k] = __builtin_convertvector(bytes[k], LaneF) / 255.0f;
  if (format == Format::r8_unorm) {
    dst.c[1] = splat(0);
    dst.c[2] = splat(0);
    dst.c[3] = splat(1);
  }
  return dst;
}

LaneI to_unorm8(LaneF v) {
  constexpr float round_even = 12582912.0f;
  LaneF scaled = (saturate(v) * 255.0f + round_even) - round_even;
  return __builtin_convertvector(scaled, LaneI);
}

void store(Format format, uint8_t* texels, int count, LaneI write, uint8_t mask, const Color& color) {
  if (format == Format::rgba32_float) {
    for (int i = 0; i < count; ++i) {
      if (!write[i]) continue;
      for (int k = 0; k < 4; ++k) {
        if (mask & (1 << k)) std::memcpy(texels + i * 16 + k * 4, &color.c[k][i], 4);
      }
    }
    return;
  }
  LaneI bytes[4];
  for (int k = 0; k < 4; ++k) bytes[k] = to_unorm8(color.c[k]);
  if (format == Format::r8_unorm) {
    if (!(mask & write_red)) return;
    for (int i = 0; i < count; ++i) {
      if (write[i]) texels[i] = static_cast<uint8_t>(bytes[0][i]);
    }
    return;
  }
  const int order[4] = {format == Format::bgra8_unorm ? 2 : 0, 1, format == Format::bgra8_unorm ? 0 : 2, 3};
  if (mask == write_all) {
    LaneI packed = bytes[0] << (8 * order[0]) | bytes[1] << (8 * order[1]) | bytes[2] << (8 * order[2]) |
                   bytes[3] << (8 * order[3]);
    for (int i = 0; i < count; ++i) {
      if (write[i]) std::memcpy(texels + i * 4, &packed[i], 4);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (!write[i]) continue;
    for (int k = 0; k < 4; ++k) {
      if (mask & (1 << k)) texels[i * 4 + order[k]] = static_cast<uint8_t>(bytes[k][i]);
    }
  }
}

LaneF factor(BlendFactor f, int channel, const Color& src, const Color& src1, const Color& dst) {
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

LaneF combine(BlendOp op, LaneF s, LaneF d, LaneF sf, LaneF df) {
  switch (op) {
    case BlendOp::add: return s * sf + d * df;
    case BlendOp::subtract: return s * sf - d * df;
    case BlendOp::rev_subtract: return d * df - s * sf;
    case BlendOp::min: return s < d ? s : d;
    case BlendOp::max: return s > d ? s : d;
  }
  return s;
}

}  // namespace

void merge_lanes(const BlendDesc& blend, Format format, uint8_t* texels, int count, LaneI write,
                 const PixelOutput& output) {
  if (blend.write_mask == 0) return;
  Color src{{output.target0[0], output.target0[1], output.target0[2], output.target0[3]}};
  Color src1{{output.target1[0], output.target1[1], output.target1[2], output.target1[3]}};
  if (is_unorm(format)) {
    for (int k = 0; k < 4; ++k) {
      src.c[k] = saturate(src.c[k]);
      src1.c[k] = saturate(src1.c[k]);
    }
  }
  if (!blend.enable) {
    store(format, texels, count, write, blend.write_mask, src);
    return;
  }
  Color dst = load(format, texels, count);
  Color result;
  for (int k = 0; k < 3; ++k) {
    result.c[k] = combine(blend.op, src.c[k], dst.c[k], factor(blend.src, k, src, src1, dst),
                          factor(blend.dest, k, src, src1, dst));
  }
  result.c[3] = combine(blend.op_alpha, src.c[3], dst.c[3], factor(blend.src_alpha, 3, src, src1, dst),
                        factor(blend.dest_alpha, 3, src, src1, dst));
  store(format, texels, count, write, blend.write_mask, result);
}

}  // namespace host::gpu
