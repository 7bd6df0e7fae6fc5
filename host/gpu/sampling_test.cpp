/*
 * Checks texture reads against values worked out by hand, then the vectorised read against the
 * scalar one, then reads through a stage's binding tables. The small cases share a 2 x 2
 * single-channel texture whose four texels all differ, so a wrong neighbour or weight shows up in
 * the result. The lane test takes sample_texture itself as the reference, so it proves agreement
 * and relies on the earlier cases for correctness. The last test binds raw memory straight into a
 * StageResources and needs no device.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "host/gpu/program.h"

namespace host::gpu {
namespace {

// A 2 x 2 R8 texture: 0, 100 / 200, 255.
struct SamplingFixture {
  uint8_t texels[4] = {0, 100, 200, 255};
  // Rows are tightly packed, so the pitch equals the width of 2. The binding points into texels of
  // this same object; a copied fixture would still read the original's array.
  TextureBinding texture{texels, 2, 2, 2, Format::r8_unorm};
};

constexpr SamplerDesc linear_wrap{Filter::linear, AddressMode::wrap, AddressMode::wrap};
constexpr SamplerDesc point_clamp{Filter::point, AddressMode::clamp, AddressMode::clamp};

TEST(GpuSamplingTest, BilinearWrapAtCentresAndEdges) {
  SamplingFixture f;
  struct Case {
    float u, v, expected;
  };
  // For u = 0.5 the texel position is 0.5 * 2 - 0.5 = 0.5, halfway between 0 and 100. For u = 0 it
  // is -0.5: the left neighbour -1 wraps to column 1, again giving 50. For u = -0.75 it is exactly
  // -2, which wraps to column 0 with no weight on its neighbour.
  const Case cases[] = {
      {0.25f, 0.25f, 0},                          // texel centre
      {0.75f, 0.75f, 255},                        // texel centre
      {0.5f, 0.25f, 50},                          // between two texels of the top row
      {0.5f, 0.5f, (0 + 100 + 200 + 255) / 4.f},  // between all four
      {0.0f, 0.25f, 50},                          // left edge: wraps to the right column
      {1.25f, 1.25f, 0},                          // a whole period away
      {-0.75f, 0.25f, 0},
  };
  for (const Case& c : cases) {
    Float4 s = sample_texture(f.texture, linear_wrap, c.u, c.v);
    EXPECT_NEAR(s.x * 255, c.expected, 1e-3) << c.u << "," << c.v;
    EXPECT_EQ(s.y, 0);  // R8 reads as (r, 0, 0, 1)
    EXPECT_EQ(s.w, 1);
  }
}

TEST(GpuSamplingTest, PointClampTakesTheNearestTexelAndStopsAtTheBorder) {
  SamplingFixture f;
  struct Case {
    float u, v;
    uint8_t expected;
  };
  // The point filter takes floor(u * 2): 0.49 gives 0.98 and so column 0, while 0.5 gives exactly
  // 1. Clamping turns -6 into column 0 and 14 into column 1. NaN is read as coordinate 0.
  const Case cases[] = {{0.25f, 0.25f, 0}, {0.49f, 0.25f, 0}, {0.5f, 0.25f, 100}, {0.99f, 0.99f, 255},
                        {-3, 0.25f, 0},     {7, 0.25f, 100},   {0.25f, 9, 200},    {NAN, 0.25f, 0}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(sample_texture(f.texture, point_clamp, c.u, c.v).x, c.expected / 255.0f) << c.u << "," << c.v;
  }
}

TEST(GpuSamplingTest, FourChannelFormatsReadInRgbaOrder) {
  uint8_t bgra[4] = {10, 20, 30, 40};
  TextureBinding texture{bgra, 1, 1, 4, Format::bgra8_unorm};
  // With a single texel, wrapping makes all four neighbours the same one, so the weights cancel
  // out and exact equality can be asked for.
  EXPECT_EQ(sample_texture(texture, linear_wrap, 0.3f, 0.7f), (Float4{30 / 255.f, 20 / 255.f, 10 / 255.f, 40 / 255.f}));
  float rgba32[4] = {0.5f, -2, 3, 1};
  TextureBinding floats{reinterpret_cast<uint8_t*>(rgba32), 1, 1, 16, Format::rgba32_float};
  // Float texels come back unchanged, below 0 and above 1 as well.
  EXPECT_EQ(sample_texture(floats, point_clamp, 0.5f, 0.5f), (Float4{0.5f, -2, 3, 1}));
}

// The lane read gives, bit for bit, what the scalar read gives in each active lane, inside
// the texture and where wrapping, clamping, NaN or the point filter take over; inactive lanes
// give zero.
TEST(GpuSamplingTest, LaneReadsEqualScalarReadsBitForBit) {
  constexpr uint32_t size = 7;
  uint8_t bytes[size * size * 4];
  // 53 is odd, so the 196 bytes are all different and a read from any wrong byte changes the
  // result.
  for (uint32_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i * 53 + 17);
  const TextureBinding textures[] = {{bytes, size, size, size, Format::r8_unorm},
                                     {bytes, size, size, size * 4, Format::bgra8_unorm},
                                     {bytes, size, size, size * 4, Format::rgba8_unorm}};
  const SamplerDesc samplers[] = {linear_wrap, point_clamp, {Filter::linear, AddressMode::clamp, AddressMode::clamp}};
  // Four lanes a row: all inside, one on the last texel centre, one beyond each edge, NaN.
  const float coordinates[][4] = {{0.1f, 0.33f, 0.5f, 0.81f},   {0.0714286f, 0.2f, 0.6f, 0.9285714f},
                                  {0.93f, 0.95f, 0.2f, 0.4f},   {-0.01f, 0.3f, 0.5f, 0.7f},
                                  {0.3f, 1.02f, 0.5f, 0.7f},    {NAN, 0.3f, 0.5f, 0.7f},
                                  {0.21f, 0.47f, 0.64f, 0.1f}};
  // A nonzero lane is active: the first mask turns on all four, the second leaves out lanes 1 and
  // 3.
  const LaneI actives[] = {LaneI{} - 1, LaneI{-1, 0, -1, 0}};
  for (const TextureBinding& texture : textures) {
    for (const SamplerDesc& sampler : samplers) {
      for (const auto& us : coordinates) {
        for (const auto& vs : coordinates) {
          for (const LaneI& active : actives) {
            // v takes its row in reverse, so that a special value such as NaN falls in different
            // lanes for u and v.
            const LaneF u{us[0], us[1], us[2], us[3]}, v{vs[3], vs[2], vs[1], vs[0]};
            const LaneFloat4 lanes = sample_texture_lanes(texture, sampler, u, v, active);
            for (int i = 0; i < lane_count; ++i) {
              const Float4 expected = active[i] != 0 ? sample_texture(texture, sampler, u[i], v[i]) : Float4{};
              const Float4 got{lanes.x[i], lanes.y[i], lanes.z[i], lanes.w[i]};
              // Comparing bytes also tells -0 from 0, which a comparison of floats would let pass.
              EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                  << int(texture.format) << " lane " << i << " at " << u[i] << ", " << v[i];
            }
          }
        }
      }
    }
  }
}

TEST(GpuStageResourcesTest, ReadsOutsideWhatIsBoundGiveZero) {
  StageResources r{};
  struct Record {
    float a, b;
  };
  Record records[2] = {{1, 2}, {3, 4}};
  r.buffers[1] = {reinterpret_cast<const uint8_t*>(records), sizeof records, sizeof(Record)};
  EXPECT_EQ(r.structured<Record>(1, 1).b, 4);
  EXPECT_EQ(r.structured<Record>(1, 2).a, 0);  // past the end
  // Element 1 starts at byte 8 and the field offset adds 4, so this reads the float at byte 12,
  // which is records[1].b.
  EXPECT_EQ(r.structured<float>(1, 1, 4), 4);
  EXPECT_EQ(r.structured<Record>(1, 1, 4).a, 0);  // a field past the stride
  EXPECT_EQ(r.structured<Record>(3, 0).a, 0);     // nothing bound
  EXPECT_EQ(r.constant<uint32_t>(2, 0), 0u);      // unbound constant buffer
  uint32_t params[4] = {7, 0, 0, 0};
  r.constants[2] = {reinterpret_cast<const uint8_t*>(params), sizeof params, 0};
  EXPECT_EQ(r.constant<uint32_t>(2, 0), 7u);
  // The buffer holds 16 bytes, so offset 16 is the first one outside it.
  EXPECT_EQ(r.constant<uint32_t>(2, 16), 0u);
  uint8_t texels[4] = {0, 100, 200, 255};
  r.textures[15] = {texels, 2, 2, 2, Format::r8_unorm};
  EXPECT_FLOAT_EQ(r.load(15, 1, 1).x, 1.0f);
  // Column 2 is one past the last column; the read gives zero instead of clamping to the border.
  EXPECT_EQ(r.load(15, 2, 0), Float4{});
  EXPECT_EQ(r.texture_height(15), 2u);
  EXPECT_EQ(r.sample(0, 0, 0.5f, 0.5f), Float4{});
}

}  // namespace
}  // namespace host::gpu
