#include "host/gpu/output_merger.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "host/gpu/lane_math.h"
#include "host/gpu/texel_format.h"

namespace host::gpu {
namespace {

// The renderer's three blend states.
constexpr BlendDesc alpha_blend{true, BlendFactor::src_alpha, BlendFactor::inv_src_alpha, BlendOp::add,
                                BlendFactor::one, BlendFactor::inv_src_alpha, BlendOp::add, write_all};
constexpr BlendDesc subpixel_blend{true, BlendFactor::src1_color, BlendFactor::inv_src1_color, BlendOp::add,
                                   BlendFactor::one, BlendFactor::zero, BlendOp::add,
                                   write_red | write_green | write_blue};
constexpr BlendDesc opaque_blend{};

PixelOutput one_pixel(Float4 target0, Float4 target1 = {}) {
  PixelOutput out{};
  const float a[4] = {target0.x, target0.y, target0.z, target0.w};
  const float b[4] = {target1.x, target1.y, target1.z, target1.w};
  for (int c = 0; c < 4; ++c) {
    out.target0[c] = LaneF{} + a[c];
    out.target1[c] = LaneF{} + b[c];
  }
  return out;
}

// Merges one pixel into a BGRA8 texel that holds `dest` (bytes B, G, R, A).
std::array<uint8_t, 4> merge(const BlendDesc& blend, std::array<uint8_t, 4> dest, Float4 src0, Float4 src1 = {}) {
  LaneI write{};
  write[0] = -1;
  merge_lanes(blend, Format::bgra8_unorm, dest.data(), 1, write, one_pixel(src0, src1));
  return dest;
}

TEST(GpuOutputMergerTest, BlendStatesOfTheRenderer) {
  struct Case {
    const char* name;
    const BlendDesc& blend;
    std::array<uint8_t, 4> dest;
    Float4 src0, src1;
    std::array<uint8_t, 4> expected;
  };
  const Case cases[] = {
      // rgb = src * a + dst * (1 - a); a = src.a + dst.a * (1 - src.a)
      {"alpha over white", alpha_blend, {255, 255, 255, 255}, {1, 0, 0, 0.5f}, {}, {128, 128, 255, 255}},
      {"alpha over clear", alpha_blend, {0, 0, 0, 0}, {0, 0, 1, 0.25f}, {}, {64, 0, 0, 64}},
      {"alpha zero keeps dest", alpha_blend, {10, 20, 30, 40}, {1, 1, 1, 0}, {}, {10, 20, 30, 40}},
      {"alpha one replaces", alpha_blend, {10, 20, 30, 40}, {0, 1, 0, 1}, {}, {0, 255, 0, 255}},
      // rgb = src0 * src1 + dst * (1 - src1) per channel; alpha untouched.
      {"subpixel per channel", subpixel_blend, {0, 0, 0, 77}, {1, 1, 1, 1}, {1, 0.5f, 0, 1}, {0, 128, 255, 77}},
      {"subpixel over white", subpixel_blend, {255, 255, 255, 200}, {0, 0, 0, 1}, {0.5f, 1, 0.25f, 1}, {191, 0, 128, 200}},
      {"opaque overwrites", opaque_blend, {1, 2, 3, 4}, {0.2f, 0.4f, 0.6f, 0.8f}, {}, {153, 102, 51, 204}},
      {"unorm output clamps", opaque_blend, {1, 2, 3, 4}, {-1, 2, NAN, 0.5f}, {}, {0, 255, 0, 128}},
  };
  for (const Case& c : cases) EXPECT_EQ(merge(c.blend, c.dest, c.src0, c.src1), c.expected) << c.name;
}

TEST(GpuOutputMergerTest, WriteMaskAndInactiveLanesKeepTheirBytes) {
  BlendDesc green_only = opaque_blend;
  green_only.write_mask = write_green;
  EXPECT_EQ(merge(green_only, {1, 2, 3, 4}, {1, 1, 1, 1}), (std::array<uint8_t, 4>{1, 255, 3, 4}));

  std::array<uint8_t, 16> row{};
  LaneI write{};
  write[1] = -1;
  merge_lanes(opaque_blend, Format::bgra8_unorm, row.data(), 3, write, one_pixel({1, 1, 1, 1}));
  EXPECT_EQ(row, (std::array<uint8_t, 16>{0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GpuOutputMergerTest, OtherFormatsStoreTheirChannels) {
  LaneI write{};
  write[0] = -1;
  uint8_t r8 = 0;
  merge_lanes(alpha_blend, Format::r8_unorm, &r8, 1, write, one_pixel({1, 0, 0, 0.5f}));
  EXPECT_EQ(r8, 128);
  std::array<uint8_t, 4> rgba{};
  merge_lanes(opaque_blend, Format::rgba8_unorm, rgba.data(), 1, write, one_pixel({1, 0.5f, 0, 1}));
  EXPECT_EQ(rgba, (std::array<uint8_t, 4>{255, 128, 0, 255}));
  float f[4] = {};
  merge_lanes(opaque_blend, Format::rgba32_float, reinterpret_cast<uint8_t*>(f), 1, write, one_pixel({2, -1, 0.5f, 1}));
  EXPECT_EQ(f[0], 2.0f);  // float targets are not clamped
  EXPECT_EQ(f[1], -1.0f);
}

TEST(GpuTexelFormatTest, FloatToUnormRoundsToNearestEvenAndClamps) {
  struct Case {
    float value;
    uint8_t expected;
  };
  const Case cases[] = {{0, 0},         {1, 255},        {0.5f, 128},   {-0.1f, 0}, {1.5f, 255}, {NAN, 0},
                        {INFINITY, 255}, {1.0f / 255, 1}, {0.499f / 255, 0}, {0.501f / 255, 1}, {254.5f / 255, 254}};
  for (const Case& c : cases) EXPECT_EQ(to_unorm8(c.value), c.expected) << c.value;
  // The lanes of the output merger round as the scalar conversion does, for every byte value
  // and the halfway points between them.
  for (int i = 0; i < 510; ++i) {
    float v = float(i) / 510.0f;
    EXPECT_EQ(merge(opaque_blend, {}, {v, v, v, v})[0], to_unorm8(v)) << v;
  }
}

TEST(GpuTexelFormatTest, TexelsDecodeAsShadersReadThem) {
  const uint8_t bgra[4] = {0, 51, 255, 102};
  EXPECT_EQ(decode_texel(Format::bgra8_unorm, bgra), (Float4{1, 0.2f, 0, 0.4f}));
  const uint8_t r8[1] = {255};
  EXPECT_EQ(decode_texel(Format::r8_unorm, r8), (Float4{1, 0, 0, 1}));
  uint8_t encoded[4];
  encode_texel(Format::bgra8_unorm, {1, 0.2f, 0, 0.4f}, encoded);
  EXPECT_EQ(std::memcmp(encoded, bgra, 4), 0);
}

}  // namespace
}  // namespace host::gpu

namespace host::gpu {
namespace {

// The inlined BGRA8 path must write exactly what the general merge writes, for any outputs,
// including out-of-range and NaN ones, for rows ending in a partial set of lanes, and for
// lanes all opaque or all clear.
TEST(GpuOutputMergerTest, Bgra8PathMatchesTheGeneralMerge) {
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  auto value = [&] {
    uint32_t pick = next() % 16;
    if (pick == 0) return NAN;
    if (pick == 1) return -0.5f;
    if (pick == 2) return 1.5f;
    return float(next() % 100001) / 100000.0f;
  };
  for (bool blend : {false, true}) {
    BlendDesc desc = blend ? alpha_blend : opaque_blend;
    ASSERT_TRUE(takes_bgra8_path(desc, Format::bgra8_unorm));
    for (int round = 0; round < 2000; ++round) {
      PixelOutput out{};
      LaneI write{};
      for (int i = 0; i < lane_count; ++i) {
        for (int c = 0; c < 4; ++c) out.target0[c][i] = value();
        write[i] = next() % 4 == 0 ? 0 : -1;
      }
      int count = 1 + int(next() % lane_count);
      if (round % 4 == 0) {
        // Every lane written, all opaque or all clear (after the clamp), as whole spans of
        // opaque fills and empty shapes are.
        const float alphas[] = {1.0f, 1.5f, 0.0f, -0.5f, NAN};
        const float a = alphas[next() % 5];
        for (int i = 0; i < lane_count; ++i) {
          out.target0[3][i] = a;
          write[i] = -1;
        }
        count = lane_count;
      }
      std::array<uint8_t, lane_count * 4> general, fast;
      for (auto& b : general) b = uint8_t(next());
      fast = general;
      merge_lanes(desc, Format::bgra8_unorm, general.data(), count, write, out);
      merge_bgra8(desc.enable, fast.data(), count, write, out);
      ASSERT_EQ(fast, general) << "round " << round;
    }
  }
  EXPECT_FALSE(takes_bgra8_path(subpixel_blend, Format::bgra8_unorm));
  EXPECT_FALSE(takes_bgra8_path(alpha_blend, Format::rgba8_unorm));
}

TEST(GpuLaneMathTest, LanesGiveTheScalarIeeeResults) {
  LaneF v{};
  const float inputs[] = {NAN, -2.0f, 0.25f, 4.0f};
  for (int i = 0; i < lane_count; ++i) v[i] = inputs[i % 4];
  LaneF saturated = lanes::saturate(v);
  LaneF root = lanes::sqrt(lanes::abs(v));
  for (int i = 0; i < lane_count; ++i) {
    const float x = inputs[i % 4];
    EXPECT_EQ(saturated[i], (x == x) ? std::fmin(std::fmax(x, 0.0f), 1.0f) : 0.0f) << x;
    if (x == x) {
      EXPECT_EQ(root[i], std::sqrt(std::fabs(x))) << x;
    }
  }
  EXPECT_TRUE(lanes::any(v > 3.0f));
  EXPECT_FALSE(lanes::all(v > 3.0f));
  EXPECT_TRUE(lanes::all((v == v) | (v != v)));
  LaneF picked = lanes::select(v > 0.0f, v, lanes::splat(-1.0f));
  EXPECT_EQ(picked[2], 0.25f);
  EXPECT_EQ(picked[1], -1.0f);
}

}  // namespace
}  // namespace host::gpu
