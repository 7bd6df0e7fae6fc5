#include "host/gpu/rasterizer.h"

#include <gtest/gtest.h>

#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::append;
using testing::made;
using testing::rect;
using testing::TestVertex;
using testing::TinyTarget;

constexpr std::array<float, 4> opaque_white{1, 1, 1, 1};

TEST(GpuRasterizerTest, RectangleCoversPixelCentresInsideItsLeftAndTopEdgesOnly) {
  struct Case {
    float x0, y0, x1, y1;
    const char* expected;
  };
  const Case cases[] = {
      // Edges on pixel centres: centres on the left and top edges are in, on the right and bottom out.
      {0.5f, 0.5f, 2.5f, 2.5f, "##..\n##..\n....\n....\n"},
      // Edges on pixel borders.
      {1, 1, 3, 2, "....\n.##.\n....\n....\n"},
      // Narrower than a pixel and between two centres: nothing.
      {1.6f, 0, 2.4f, 4, "....\n....\n....\n....\n"},
      // Mirrored order of corners covers the same pixels.
      {2.5f, 2.5f, 0.5f, 0.5f, "##..\n##..\n....\n....\n"},
      // Beyond the target.
      {-10, 3, 10, 10, "....\n....\n....\n####\n"},
      // A vertex a 1/1024 pixel past a centre snaps onto it, so the centre stays out.
      {0, 0, 2.5f + 1.0f / 1024, 1, "##..\n....\n....\n....\n"},
      // A 1/256 pixel past stays past it.
      {0, 0, 2.5f + 1.0f / 256, 1, "###.\n....\n....\n....\n"},
  };
  for (const Case& c : cases) {
    TinyTarget t(4, 4);
    t.draw(rect(c.x0, c.y0, c.x1, c.y1, opaque_white));
    EXPECT_EQ(t.coverage(), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST(GpuRasterizerTest, AProgramOfTheVaryingsAloneGivesThePixelsItWouldPerBatch) {
  // Run once a span where its varyings stay the same along the row (a flat colour, a colour
  // that changes down the rows), per batch where they do not (a colour across the row); rows
  // end in part-filled lanes.
  const std::array<float, 4> blue{0.1f, 0.3f, 0.9f, 1}, red{0.9f, 0.2f, 0.1f, 0.5f};
  std::vector<TestVertex> vertices = rect(1.3f, 0.6f, 40.7f, 3.2f, blue);
  append(vertices, {{2.2f, 3.5f, 0, 0, blue}, {43.9f, 3.5f, 0, 0, blue}, {2.2f, 9, 0, 0, red}, {43.9f, 9, 0, 0, red}});
  append(vertices, {{0, 9, 0, 0, blue}, {45, 9, 0, 0, red}, {0, 12, 0, 0, blue}, {45, 12, 0, 0, red}});
  append(vertices, {{3, 12, 0, 0, red}, {40, 12.5f, 0, 0, red}, {5, 15, 0, 0, red}, {30, 14.5f, 0, 0, red}});
  std::vector<uint8_t> drawn[2];
  for (int once = 0; once < 2; ++once) {
    TinyTarget t(45, 15);
    t.context->ps_set_shader(
        made(t.device->create_pixel_shader(once ? testing::varyings_color : testing::interpolated_color)));
    t.draw(vertices);
    drawn[once] = t.pixels();
  }
  EXPECT_EQ(drawn[1], drawn[0]);
}

TEST(GpuRasterizerTest, TriangleEdgesFollowTheTopLeftRule) {
  // A quad whose corners do not form a rectangle is drawn as two triangles. This one has a
  // slanted right side; its left side and top lie on pixel centres. Given counter-clockwise
  // (second and third corners swapped), it covers the same pixels.
  const TestVertex top_left{0.5f, 0.5f, 0, 0, opaque_white}, top_right{4.5f, 0.5f, 0, 0, opaque_white};
  const TestVertex bottom_left{0.5f, 4.5f, 0, 0, opaque_white}, bottom_right{2.5f, 4.5f, 0, 0, opaque_white};
  for (bool clockwise : {true, false}) {
    TinyTarget t(6, 6);
    if (clockwise) {
      t.draw({top_left, top_right, bottom_left, bottom_right});
    } else {
      t.draw({top_left, bottom_left, top_right, bottom_right});
    }
    EXPECT_EQ(t.coverage(),
              "####..\n"
              "####..\n"
              "###...\n"
              "###...\n"
              "......\n"
              "......\n")
        << (clockwise ? "clockwise" : "counter-clockwise");
  }
}

TEST(GpuRasterizerTest, SharedEdgesAreDrawnOnce) {
  TinyTarget t(8, 8);
  auto add = made(t.device->create_blend_state(
      {true, BlendFactor::one, BlendFactor::one, BlendOp::add, BlendFactor::one, BlendFactor::one, BlendOp::add, write_all}));
  t.context->set_blend_state(add);
  const std::array<float, 4> quarter{0.25f, 0.25f, 0.25f, 0.25f};
  std::vector<TestVertex> v;
  // Two rectangles meeting on pixel centres, and a slanted quad (two triangles sharing a
  // diagonal) beside two triangles of separate instances sharing a slanted edge.
  append(v, rect(0, 0.5f, 2.5f, 4, quarter));
  append(v, rect(2.5f, 0.5f, 4, 4, quarter));
  append(v, {{0, 4, 0, 0, quarter}, {8, 4.5f, 0, 0, quarter}, {0.25f, 8, 0, 0, quarter}, {8, 8, 0, 0, quarter}});
  append(v, {{4, 0, 0, 0, quarter}, {8, 0, 0, 0, quarter}, {4, 4, 0, 0, quarter}, {4, 4, 0, 0, quarter}});
  append(v, {{8, 0, 0, 0, quarter}, {8, 4, 0, 0, quarter}, {4, 4, 0, 0, quarter}, {4, 4, 0, 0, quarter}});
  t.draw(v);
  auto pixels = t.pixels();
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_TRUE(pixels[i] == 0 || pixels[i] == 64) << "pixel " << i / 4 << " drawn " << int(pixels[i]) / 64 << " times";
  }
  // Every pixel of the lower half is inside the slanted quad or outside it, never twice.
  EXPECT_EQ(t.byte(0, 7, 0), 64);
  EXPECT_EQ(t.byte(5, 2, 0), 64);
}

TEST(GpuRasterizerTest, CullModeDropsTheFacesItNames) {
  struct Case {
    CullMode cull;
    bool clockwise_drawn, counter_clockwise_drawn;
  };
  for (Case c : {Case{CullMode::none, true, true}, Case{CullMode::back, true, false}, Case{CullMode::front, false, true}}) {
    TinyTarget t(4, 2);
    t.context->set_rasterizer_state(made(t.device->create_rasterizer_state({c.cull, true, false})));
    // Left: corners in the strip's clockwise order; right: mirrored, so counter-clockwise.
    auto v = rect(0, 0, 2, 2, opaque_white);
    append(v, rect(4, 0, 2, 2, opaque_white));
    t.draw(v);
    EXPECT_EQ(t.byte(0, 0, 0) != 0, c.clockwise_drawn) << int(c.cull);
    EXPECT_EQ(t.byte(3, 0, 0) != 0, c.counter_clockwise_drawn) << int(c.cull);
  }
}

TEST(GpuRasterizerTest, ScissorLimitsDrawsOnlyWhenTheStateEnablesIt) {
  TinyTarget t(4, 4);
  Rect scissor{1, 1, 3, 2};
  t.context->set_scissor_rects({&scissor, 1});
  t.draw(rect(0, 0, 4, 4, opaque_white));
  EXPECT_EQ(t.coverage(), "####\n####\n####\n####\n");

  TinyTarget s(4, 4);
  s.context->set_scissor_rects({&scissor, 1});
  s.context->set_rasterizer_state(made(s.device->create_rasterizer_state({CullMode::none, true, true})));
  s.draw(rect(0, 0, 4, 4, opaque_white));
  EXPECT_EQ(s.coverage(), "....\n.##.\n....\n....\n");
  // A clear of the view ignores the scissor.
  float white_color[4] = {1, 1, 1, 1};
  s.context->clear_view(*s.view, white_color, {});
  EXPECT_EQ(s.coverage(), "####\n####\n####\n####\n");
}

class GpuDepthTest : public ::testing::Test {
 protected:
  GpuDepthTest() : t(4, 1) {
    depth_texture = made(t.device->create_texture({4, 1, Format::d32_float, Usage::default_usage, bind_depth_stencil}, nullptr));
    depth = made(t.device->create_depth_stencil_view(depth_texture));
    t.context->clear_depth_stencil_view(*depth, 0.0f);
    test_only = made(t.device->create_depth_stencil_state({true, false, Comparison::greater}));
    test_and_write = made(t.device->create_depth_stencil_state({true, true, Comparison::greater}));
  }
  float stored(int x) {
    auto bytes = t.context->read_texture(*depth_texture);
    float value;
    std::memcpy(&value, bytes.data() + x * 4, 4);
    return value;
  }
  TinyTarget t;
  std::shared_ptr<Texture> depth_texture;
  std::shared_ptr<DepthStencilView> depth;
  std::shared_ptr<DepthStencilState> test_only, test_and_write;
};

TEST_F(GpuDepthTest, GreaterTestKeepsNearerPixelsAndWritesOnlyWhenAsked) {
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(test_and_write);
  t.draw(rect(0, 0, 2, 1, {0, 0, 1, 1}, 0.5f));  // blue at depth 0.5 on pixels 0 and 1
  EXPECT_FLOAT_EQ(stored(0), 0.5f);
  t.context->set_depth_stencil_state(test_only);
  auto v = rect(1, 0, 4, 1, {1, 0, 0, 1}, 0.25f);  // red behind the blue, on pixels 1..3
  t.draw(v);
  EXPECT_EQ(t.byte(0, 0, 0), 255);   // blue kept
  EXPECT_EQ(t.byte(1, 0, 0), 255);   // blue kept: 0.25 is not greater than 0.5
  EXPECT_EQ(t.byte(2, 0, 2), 255);   // red drawn over the cleared depth
  EXPECT_FLOAT_EQ(stored(2), 0.0f);  // but its depth not written
  t.draw(rect(0, 0, 4, 1, {0, 1, 0, 1}, 0.5f));  // equal depth fails GREATER
  EXPECT_EQ(t.byte(0, 0, 1), 0);
  EXPECT_EQ(t.byte(3, 0, 1), 255);
}

TEST_F(GpuDepthTest, NoDepthViewMeansNoDepthTest) {
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(test_and_write);
  t.draw(rect(0, 0, 4, 1, {0, 0, 1, 1}, 0.75f));
  t.context->set_render_target(t.view, nullptr);
  t.draw(rect(0, 0, 4, 1, {1, 0, 0, 1}, 0.1f));
  EXPECT_EQ(t.byte(0, 0, 2), 255);
  EXPECT_EQ(t.byte(0, 0, 0), 0);
}

TEST_F(GpuDepthTest, ViewportDepthRangeSetsTheDepthOfAWholeBatch) {
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(test_and_write);
  Viewport collapsed{0, 0, 4, 1, 0.75f, 0.75f};
  t.context->set_viewports({&collapsed, 1});
  auto v = rect(0, 0, 4, 1, opaque_white, 0.1f);
  v[3].z = 0.9f;  // the program's depth does not matter: the range is one value
  t.draw(v);
  for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(stored(x), 0.75f);
  Viewport range{0, 0, 4, 1, 0.5f, 1.0f};
  t.context->set_viewports({&range, 1});
  t.context->clear_depth_stencil_view(*depth, 0.0f);
  t.draw(rect(0, 0, 4, 1, opaque_white, 0.5f));
  EXPECT_FLOAT_EQ(stored(0), 0.75f);
}

TEST_F(GpuDepthTest, DepthClipDropsPixelsOutsideZeroToOne) {
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(test_and_write);
  auto v = rect(0, 0, 2, 1, opaque_white, 1.5f);
  append(v, rect(2, 0, 4, 1, opaque_white, -0.5f));
  t.draw(v);
  EXPECT_EQ(t.coverage(), "....\n");
  t.context->set_rasterizer_state(made(t.device->create_rasterizer_state({CullMode::none, false, false})));
  t.context->clear_depth_stencil_view(*depth, -1.0f);
  t.draw(v);
  // Without depth clip the depth is clamped to the viewport range and the pixels drawn.
  EXPECT_EQ(t.coverage(), "####\n");
  EXPECT_FLOAT_EQ(stored(0), 1.0f);
  EXPECT_FLOAT_EQ(stored(3), 0.0f);
}

TEST(GpuRasterizerTest, ClipDistancesBelowZeroDropThePixel) {
  TinyTarget t(8, 1);
  auto v = rect(0, 0, 8, 1, opaque_white);
  // The second distance falls from 2 at the left edge to -2 at the right: zero at x = 4.
  for (auto& vertex : v) vertex.clip[1] = vertex.x == 0 ? 2.0f : -2.0f;
  t.draw(v);
  EXPECT_EQ(t.coverage(), "####....\n");
}

TEST(GpuRasterizerTest, AttributesAreInterpolatedAtPixelCentres) {
  TinyTarget t(4, 1);
  // Red runs from 0 at x = 0 to 1 at x = 4: pixel centres get 1/8, 3/8, 5/8, 7/8.
  t.draw({{0, 0, 0, 0, {0, 0, 0, 1}}, {4, 0, 0, 0, {1, 0, 0, 1}}, {0, 1, 0, 0, {0, 0, 0, 1}}, {4, 1, 0, 0, {1, 0, 0, 1}}});
  // 255/8 = 31.875, 95.625, 159.375, 223.125.
  EXPECT_EQ(t.byte(0, 0, 2), 32);
  EXPECT_EQ(t.byte(1, 0, 2), 96);
  EXPECT_EQ(t.byte(2, 0, 2), 159);
  EXPECT_EQ(t.byte(3, 0, 2), 223);
}

TEST(GpuRasterizerTest, DrawsOfManyInstancesKeepTheirOrder) {
  // Layers of one-pixel squares, then the same squares in another colour, which must end on top
  // everywhere. 100 x 100 squares make more instances than one set-up group and more primitives
  // than the queue keeps before it paints; 30 x 30 put both layers in one group, which eight
  // threads set up in pieces. Between the layers lie squares outside the target, so that whole
  // pieces find nothing to draw.
  for (int side : {100, 30}) {
    std::vector<TestVertex> v;
    for (int layer = 0; layer < 2; ++layer) {
      for (int i = 0; i < side * side; ++i) {
        float x = float(i % side), y = float(i / side);
        append(v, rect(x, y, x + 1, y + 1, layer == 0 ? std::array<float, 4>{1, 0, 0, 1} : std::array<float, 4>{0, 0, 1, 1}));
      }
      if (layer == 0) {
        for (int i = 0; i < side * 20; ++i) append(v, rect(200, 200, 201, 201, {1, 0, 0, 1}));
      }
    }
    for (unsigned threads : {1u, 8u}) {
      TinyTarget t(static_cast<uint32_t>(side), static_cast<uint32_t>(side), Format::bgra8_unorm, threads);
      t.draw(v);
      auto pixels = t.pixels();
      for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4 << " of " << side << " x " << side << " on " << threads << " threads";
      }
    }
  }
}

TEST(GpuRasterizerTest, RowBandsOnManyThreadsDrawTheSameBytesAsOneThread) {
  auto scene = [] {
    std::vector<TestVertex> v;
    for (int i = 0; i < 60; ++i) {
      float x = float((i * 37) % 200), y = float((i * 53) % 150);
      std::array<float, 4> color{float(i % 7) / 7, float(i % 5) / 5, float(i % 3) / 3, 0.6f};
      if (i % 2 == 0) {
        append(v, rect(x, y, x + 90.3f, y + 70.7f, color));
      } else {
        append(v, {{x, y, 0, 0, color}, {x + 80, y + 10, 0, 0, color}, {x + 5, y + 90, 0, 0, opaque_white}, {x + 70, y + 60, 0, 0, color}});
      }
    }
    return v;
  };
  auto render = [&](unsigned threads) {
    TinyTarget t(256, 200, Format::bgra8_unorm, threads);
    t.context->set_blend_state(made(t.device->create_blend_state({true, BlendFactor::src_alpha, BlendFactor::inv_src_alpha,
                                                                   BlendOp::add, BlendFactor::one, BlendFactor::inv_src_alpha,
                                                                   BlendOp::add, write_all})));
    t.draw(scene());
    return t.pixels();
  };
  EXPECT_EQ(render(1), render(8));
}

}  // namespace
}  // namespace host::gpu
