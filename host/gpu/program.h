#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "base/lanes.h"
#include "host/gpu/descriptors.h"
#include "host/gpu/lane_width.h"
#include "host/gpu/objects.h"

// The program interface: shader programs are C++ functions. A vertex program runs once per
// vertex; a pixel program runs on lanes of up to `lane_count` pixels of one row at a time, so
// that it can be written with vector types (or as a plain loop over the lanes). A pixel
// program may come in two forms, one for each lane width the device is built for.
namespace host::gpu {

inline constexpr int max_varyings = 32;
inline constexpr int max_flats = 4;
inline constexpr int max_clip_distances = 4;
inline constexpr int constant_buffer_slots = 14;
inline constexpr int resource_slots = 16;
inline constexpr int sampler_slots = 16;

struct Float4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Float4&, const Float4&) = default;
};

// Memory of a bound constant or structured buffer; empty when nothing is bound.
struct BufferBinding {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t stride = 0;
};

// Memory of a bound texture; width and height are 0 when nothing is bound.
struct TextureBinding {
  const uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t row_pitch = 0;
  Format format = Format::unknown;
};

// Reads a texel as the shaders see it: R8 gives (r, 0, 0, 1), BGRA8 gives (r, g, b, a).
Float4 load_texel(const TextureBinding& texture, uint32_t x, uint32_t y);
// Filtered read at normalised coordinates, texel centres at +0.5.
Float4 sample_texture(const TextureBinding& texture, const SamplerDesc& sampler, float u, float v);

// What one stage of a draw has bound.
struct StageResources {
  BufferBinding constants[constant_buffer_slots];
  BufferBinding buffers[resource_slots];
  TextureBinding textures[resource_slots];
  SamplerDesc samplers[sampler_slots];

  // A value of constant buffer `slot` at byte `offset`; zero when the slot is empty or the
  // read would pass its end.
  template <class T>
  T constant(int slot, uint32_t offset) const {
    T value{};
    const BufferBinding& b = constants[slot];
    if (b.data != nullptr && uint64_t{offset} + sizeof(T) <= b.size) std::memcpy(&value, b.data + offset, sizeof(T));
    return value;
  }
  // A value at byte `offset` of element `index` of structured buffer `slot`; zero when the
  // element is out of range or nothing is bound.
  template <class T>
  T structured(int slot, uint32_t index, uint32_t offset = 0) const {
    T value{};
    const BufferBinding& b = buffers[slot];
    const uint64_t start = uint64_t{index} * b.stride;
    if (b.data == nullptr || start + b.stride > b.size || uint64_t{offset} + sizeof(T) > b.stride) return value;
    std::memcpy(&value, b.data + start + offset, sizeof(T));
    return value;
  }
  // The same element read in place, without a copy: a zeroed record when out of range. For
  // large records read once per lane batch, as the quad program reads its 160 bytes.
  template <class T>
  const T& structured_ref(int slot, uint32_t index) const {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 4);
    static constexpr T zero{};
    const BufferBinding& b = buffers[slot];
    const uint64_t start = uint64_t{index} * b.stride;
    if (b.data == nullptr || sizeof(T) > b.stride || start + b.stride > b.size) return zero;
    return *reinterpret_cast<const T*>(b.data + start);
  }
  // Texel fetch; zero outside the texture.
  Float4 load(int slot, int32_t x, int32_t y) const {
    const TextureBinding& t = textures[slot];
    if (x < 0 || y < 0 || uint32_t(x) >= t.width || uint32_t(y) >= t.height) return {};
    return load_texel(t, uint32_t(x), uint32_t(y));
  }
  Float4 sample(int texture_slot, int sampler_slot, float u, float v) const {
    const TextureBinding& t = textures[texture_slot];
    if (t.data == nullptr) return {};
    return sample_texture(t, samplers[sampler_slot], u, v);
  }
  uint32_t texture_width(int slot) const { return textures[slot].width; }
  uint32_t texture_height(int slot) const { return textures[slot].height; }
};

struct VertexInput {
  uint32_t vertex_id = 0;
  uint32_t instance_id = 0;
};

// Position in clip space (w is taken as 1), clip distances (a pixel where any is below zero is
// not drawn), varyings interpolated across the triangle, flats taken from its first vertex.
struct VertexOutput {
  Float4 position;
  float clip_distance[max_clip_distances] = {};
  float varying[max_varyings] = {};
  uint32_t flat[max_flats] = {};
};

// Pixels of one row. x and y are pixel centres, z the depth after the viewport transform.
// Lanes from `count` on, and lanes whose `active` is 0, are not written whatever the program
// computes for them.
template <int Count>
struct PixelLanesOf {
  typename base::LaneVectors<Count>::F x, y, z;
  typename base::LaneVectors<Count>::I active;
  int count = 0;
  typename base::LaneVectors<Count>::F varying[max_varyings];
  uint32_t flat[max_flats] = {};
};

// SV_Target0 and, for dual-source blending, SV_Target1, one lane vector per channel (r, g, b, a).
template <int Count>
struct PixelOutputOf {
  typename base::LaneVectors<Count>::F target0[4];
  typename base::LaneVectors<Count>::F target1[4];
};

using VertexFunction = void (*)(const StageResources&, const VertexInput&, VertexOutput&);
template <int Count>
using PixelFunctionOf = void (*)(const StageResources&, const PixelLanesOf<Count>&, PixelOutputOf<Count>&);

struct VertexProgram {
  VertexFunction run = nullptr;
  // How many of the output's varyings, flats and clip distances the program writes.
  uint8_t varyings = 0;
  uint8_t flats = 0;
  uint8_t clip_distances = 0;
};

// The same program on four lanes and, where it was built for them, on eight.
struct PixelProgram {
  PixelFunctionOf<4> run = nullptr;
  PixelFunctionOf<8> run_wide = nullptr;
  // Whether what the program writes depends on nothing but the varyings and flats: where they
  // are the same along a row, the rasteriser runs it once for the whole span.
  bool varyings_only = false;

  // The form for `Count` lanes; none when the program was not built for them.
  template <int Count>
  PixelFunctionOf<Count> form() const {
    if constexpr (Count == 8) {
      return run_wide;
    } else {
      return run;
    }
  }
};

// The programs a device can create shaders from, by id: the counterpart of compiled bytecode.
class ProgramLibrary {
 public:
  void add_vertex(ProgramId id, VertexProgram program) { vertex_[id] = program; }
  // Each form of a pixel program is added on its own, under the program's one id.
  void add_pixel(ProgramId id, PixelFunctionOf<4> run) { pixel_[id].run = run; }
  void add_pixel(ProgramId id, PixelFunctionOf<8> run) { pixel_[id].run_wide = run; }
  void set_varyings_only(ProgramId id) { pixel_[id].varyings_only = true; }
  const VertexProgram* vertex(ProgramId id) const {
    auto it = vertex_.find(id);
    return it == vertex_.end() ? nullptr : &it->second;
  }
  const PixelProgram* pixel(ProgramId id) const {
    auto it = pixel_.find(id);
    return it == pixel_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<ProgramId, VertexProgram> vertex_;
  std::unordered_map<ProgramId, PixelProgram> pixel_;
};

inline namespace HOST_GPU_LANES {

using LaneF = base::LaneVectors<lane_count>::F;
using LaneI = base::LaneVectors<lane_count>::I;
using LaneU = base::LaneVectors<lane_count>::U;
using PixelLanes = PixelLanesOf<lane_count>;
using PixelOutput = PixelOutputOf<lane_count>;
using PixelFunction = PixelFunctionOf<lane_count>;

// Four channels of lanes.
struct LaneFloat4 {
  LaneF x, y, z, w;
};
// sample_texture for the lanes set in `active`, each lane giving exactly the scalar read's
// value; the other lanes read nothing and give zero.
LaneFloat4 sample_texture_lanes(const TextureBinding& texture, const SamplerDesc& sampler, LaneF u, LaneF v,
                                LaneI active);
// The same through the sampler and texture a stage binds; zero when no texture is bound.
inline LaneFloat4 sample_lanes(const StageResources& r, int texture_slot, int sampler_slot, LaneF u, LaneF v,
                               LaneI active) {
  const TextureBinding& t = r.textures[texture_slot];
  if (t.data == nullptr) return LaneFloat4{LaneF{}, LaneF{}, LaneF{}, LaneF{}};
  return sample_texture_lanes(t, r.samplers[sampler_slot], u, v, active);
}

}  // namespace HOST_GPU_LANES
}  // namespace host::gpu
