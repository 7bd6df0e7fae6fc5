#pragma once

#include <cstdint>

// Plain descriptions of the device's objects and state. They name what a caller asks for and
// nothing about how a back end keeps it.
namespace host::gpu {

enum class Format : uint8_t { unknown, bgra8_unorm, rgba8_unorm, r8_unorm, rgba32_float, d32_float };

// Bytes per texel of a format (0 for unknown).
constexpr uint32_t bytes_per_texel(Format format) {
  switch (format) {
    case Format::bgra8_unorm:
    case Format::rgba8_unorm:
    case Format::d32_float: return 4;
    case Format::r8_unorm: return 1;
    case Format::rgba32_float: return 16;
    case Format::unknown: return 0;
  }
  return 0;
}

enum class Usage : uint8_t { default_usage, immutable, dynamic };

enum BindFlags : uint32_t {
  bind_none = 0,
  bind_constant_buffer = 1u << 0,
  bind_shader_resource = 1u << 1,
  bind_render_target = 1u << 2,
  bind_depth_stencil = 1u << 3,
};

enum CpuAccessFlags : uint32_t { cpu_access_none = 0, cpu_access_write = 1u << 0 };

// The largest texture side the device takes.
inline constexpr uint32_t max_texture_size = 16384;

// A 2D texture with one mip level, one array slice and one sample.
struct TextureDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  Format format = Format::unknown;
  Usage usage = Usage::default_usage;
  uint32_t bind_flags = bind_none;
  uint32_t cpu_access = cpu_access_none;
};

struct BufferDesc {
  uint32_t byte_width = 0;
  Usage usage = Usage::default_usage;
  uint32_t bind_flags = bind_none;
  uint32_t cpu_access = cpu_access_none;
  bool structured = false;
  uint32_t structure_stride = 0;
};

// Initial contents of a texture or buffer; row_pitch is the distance between texture rows.
struct InitialData {
  const void* data = nullptr;
  uint32_t row_pitch = 0;
};

enum class Filter : uint8_t { point, linear };
enum class AddressMode : uint8_t { wrap, clamp };

struct SamplerDesc {
  Filter filter = Filter::linear;
  AddressMode address_u = AddressMode::clamp;
  AddressMode address_v = AddressMode::clamp;
};

enum class BlendFactor : uint8_t {
  zero,
  one,
  src_color,
  inv_src_color,
  src_alpha,
  inv_src_alpha,
  dest_alpha,
  inv_dest_alpha,
  dest_color,
  inv_dest_color,
  src1_color,
  inv_src1_color,
  src1_alpha,
  inv_src1_alpha,
};

enum class BlendOp : uint8_t { add, subtract, rev_subtract, min, max };

enum ColorWriteMask : uint8_t {
  write_red = 1,
  write_green = 2,
  write_blue = 4,
  write_alpha = 8,
  write_all = 15,
};

// Blending of render target 0, the only target the device draws to.
struct BlendDesc {
  bool enable = false;
  BlendFactor src = BlendFactor::one;
  BlendFactor dest = BlendFactor::zero;
  BlendOp op = BlendOp::add;
  BlendFactor src_alpha = BlendFactor::one;
  BlendFactor dest_alpha = BlendFactor::zero;
  BlendOp op_alpha = BlendOp::add;
  uint8_t write_mask = write_all;
};

enum class Comparison : uint8_t { never, less, equal, less_equal, greater, not_equal, greater_equal, always };

// Depth only: the device keeps no stencil.
struct DepthStencilDesc {
  bool depth_enable = true;
  bool depth_write = true;
  Comparison depth_func = Comparison::less;
};

enum class CullMode : uint8_t { none, front, back };

struct RasterizerDesc {
  CullMode cull = CullMode::back;
  bool depth_clip = true;
  bool scissor = false;
};

struct Viewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float min_depth = 0;
  float max_depth = 1;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// Pixel rectangle, right and bottom exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Texel box of a copy or update, right and bottom exclusive.
struct Box {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

enum class FeatureLevel : uint32_t { level_10_1 = 0xa100, level_11_0 = 0xb000, level_11_1 = 0xb100 };

}  // namespace host::gpu
