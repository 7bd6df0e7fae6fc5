#include "framework_windows/fast/frame.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/scene/rounded_clip_scene.h"
#include "framework_windows/fast/rounded_clip_rendering.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/png_files.h"
#include "framework_windows/testing/sample_scene.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

using testing::filled;
using testing::hsla;
using testing::OffscreenRenderer;
using testing::rect;

constexpr uint32_t frame_width = 200;
constexpr uint32_t frame_height = 150;

// Renderer made while BRIX_OVERDRAW_CULLING holds `value`.
std::unique_ptr<OffscreenRenderer> renderer_with_culling(const char* value) {
  setenv("BRIX_OVERDRAW_CULLING", value, 1);
  auto r = std::make_unique<OffscreenRenderer>(frame_width, frame_height);
  unsetenv("BRIX_OVERDRAW_CULLING");
  return r;
}

std::array<uint8_t, 4> pixel(const std::vector<uint8_t>& p, uint32_t x, uint32_t y) {
  const size_t at = (size_t(y) * frame_width + x) * 4;
  return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

TEST(FrameDrawing, CullingAndTheDepthPrePassNeverChangeThePicture) {
  auto culled = renderer_with_culling("1");
  auto unculled = renderer_with_culling("0");
  ASSERT_FALSE(culled->renderer->overdraw_culling_disabled());
  ASSERT_TRUE(unculled->renderer->overdraw_culling_disabled());
  brix::Scene a = testing::sample_scene(*culled);
  brix::Scene b = testing::sample_scene(*unculled);
  const std::vector<uint8_t> reference = culled->draw(a);
  testing::save_png("frame_sample", reference, frame_width, frame_height);
  EXPECT_EQ(testing::differing_bytes(reference, unculled->draw(b)), 0u);
  EXPECT_EQ(testing::differing_bytes(reference, unculled->draw_without_depth(b)), 0u);
  EXPECT_EQ(testing::differing_bytes(reference, culled->draw_without_depth(a)), 0u);
  // The annotated path a capture tool gets draws the same picture.
  culled->devices.device->test_control().set_annotation_status(1);
  EXPECT_EQ(testing::differing_bytes(reference, culled->draw(a)), 0u);
  // Something is really drawn: the bordered quad's blue and the clipped content's yellow.
  EXPECT_NE(pixel(reference, 50, 40), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_NE(pixel(reference, 120, 120), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

// The viewport depths one frame sets, in order, after the frame begin.
std::vector<std::string> batch_depths(OffscreenRenderer& r, brix::Scene& scene, bool annotated) {
  host::gpu::TestControl& control = r.devices.device->test_control();
  control.set_annotation_status(annotated ? 1 : 0);
  control.clear_calls();
  control.set_recording(true);
  r.draw(scene);
  control.set_recording(false);
  std::vector<std::string> out;
  for (const host::gpu::LoggedCall& call : control.calls()) {
    if (call.call == host::gpu::Call::set_viewports) out.push_back(call.detail.substr(call.detail.find("depth ") + 6));
  }
  return out;
}

TEST(FrameDrawing, EveryBatchIsDrawnJustAboveTheQuadsBeforeIt) {
  OffscreenRenderer r(frame_width, frame_height);
  brix::Scene scene;
  scene.insert_primitive(filled(rect(0, 0, 50, 50), hsla(0, 0, 0.5f, 1)));
  scene.insert_primitive(filled(rect(10, 10, 50, 50), hsla(0, 0, 0.6f, 1)));
  brix::Shadow shadow = brix::testing::shadow(rect(20, 20, 50, 50));
  shadow.color = hsla(0, 0, 0, 0.5f);
  scene.insert_primitive(shadow);
  scene.insert_primitive(filled(rect(30, 30, 50, 50), hsla(0, 0, 0.7f, 1)));
  brix::RoundedClipScene::build(scene);
  // Three quads: steps of 1/4. The frame begin, the pre-pass, two quads, the shadow at
  // (2 + 1) / 4, the last quad, and the reset at the end.
  EXPECT_EQ(batch_depths(r, scene, false),
            (std::vector<std::string>{"0..1", "0..1", "0..1", "0.75..0.75", "0..1", "0..1"}));
  // The annotated path sets no viewport for the pre-pass and none at the end.
  EXPECT_EQ(batch_depths(r, scene, true), (std::vector<std::string>{"0..1", "0..1", "0.75..0.75", "0..1"}));
  // Without quads every batch lies at depth 1.
  brix::Scene shadows_only;
  shadows_only.insert_primitive(shadow);
  brix::RoundedClipScene::build(shadows_only);
  EXPECT_EQ(batch_depths(r, shadows_only, false), (std::vector<std::string>{"0..1", "1..1", "0..1"}));
}

TEST(FrameDrawing, ATransparentWindowClearsToNothingAndAnOpaqueOneToWhite) {
  OffscreenRenderer r(4, 4);
  brix::Scene empty;
  EXPECT_EQ(r.draw(empty, true), std::vector<uint8_t>(64, 0));
  EXPECT_EQ(r.draw(empty, false), std::vector<uint8_t>(64, 255));
}

// A translucent quad and an opaque quad over it in the batch right after a rounded clip: the
// opaque one stays on top, as drawn without a depth buffer.
TEST(FrameDrawing, AQuadBatchAfterARoundedClipKeepsItsQuadsInOrder) {
  OffscreenRenderer r(frame_width, frame_height);
  brix::Scene scene;
  scene.push_rounded_clip(brix::testing::open_clip(rect(10, 10, 60, 60), 10));
  scene.insert_primitive(filled(rect(0, 0, 100, 100), hsla(0.33f, 0.8f, 0.5f, 1)));
  scene.push_rounded_clip(brix::testing::close_clip());
  scene.insert_primitive(filled(rect(50, 30, 60, 60), hsla(0.0f, 1.0f, 0.5f, 0.5f)));
  scene.insert_primitive(filled(rect(80, 40, 60, 60), hsla(2.0f / 3.0f, 1.0f, 0.5f, 1)));
  brix::RoundedClipScene::build(scene);
  const std::vector<uint8_t> drawn = r.draw(scene);
  testing::save_png("frame_quads_after_clip", drawn, frame_width, frame_height);
  EXPECT_EQ(pixel(drawn, 95, 60), (std::array<uint8_t, 4>{255, 0, 0, 255}));  // blue, no red over it
  EXPECT_EQ(testing::differing_bytes(drawn, r.draw_without_depth(scene)), 0u);
}

// Two sprites of one batch naming the same clip content: each draws the content through its
// own bounds, solid quads included.
TEST(FrameDrawing, EverySpriteOfAClipBatchDrawsTheContentAtTheBatchDepth) {
  OffscreenRenderer r(frame_width, frame_height);
  brix::Scene scene;
  scene.push_rounded_clip(brix::testing::open_clip(rect(10, 10, 60, 60), 12));
  scene.insert_primitive(filled(rect(0, 0, 200, 100), hsla(0.33f, 0.8f, 0.4f, 1)));
  scene.insert_primitive(filled(rect(0, 30, 200, 20), hsla(0.0f, 0.8f, 0.5f, 0.5f)));
  scene.push_rounded_clip(brix::testing::close_clip());
  brix::RoundedClipScene::build(scene);
  ASSERT_EQ(scene.polychrome_sprites.size(), 1u);
  brix::PolychromeSprite second = scene.polychrome_sprites[0];
  second.bounds.origin.x += 100;
  scene.polychrome_sprites.push_back(second);
  const std::vector<uint8_t> drawn = r.draw(scene);
  testing::save_png("frame_two_clip_sprites", drawn, frame_width, frame_height);
  EXPECT_EQ(pixel(drawn, 140, 20), pixel(drawn, 40, 20));
  EXPECT_EQ(pixel(drawn, 140, 40), pixel(drawn, 40, 40));
  EXPECT_NE(pixel(drawn, 140, 20), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(drawn, 90, 20), (std::array<uint8_t, 4>{255, 255, 255, 255}));  // between the two clips
  EXPECT_EQ(testing::differing_bytes(drawn, r.draw_without_depth(scene)), 0u);
}

TEST(FrameDrawing, NestedClipsStackTheirShapesAndLeaveTheStackEmpty) {
  OffscreenRenderer r(frame_width, frame_height);
  brix::Scene scene = testing::sample_scene(r);
  r.devices.device->test_control().set_recording(true);
  r.draw(scene);
  size_t clip_textures = 0;
  for (const host::gpu::LoggedCall& call : r.devices.device->test_control().calls()) {
    if (call.call == host::gpu::Call::create_texture && call.detail.find("rgba32f") != std::string::npos) {
      clip_textures += 1;
      EXPECT_TRUE(call.detail == "3x1 rgba32f" || call.detail == "3x2 rgba32f") << call.detail;
    }
  }
  EXPECT_EQ(clip_textures, 2u);
  EXPECT_TRUE(r.renderer->fast_frame().fast_clip.shapes.empty());
  EXPECT_FALSE(r.renderer->fast_frame().current_batch_depth.has_value());
}

TEST(FrameDrawing, ClipContentRecordsThatCannotBeDrawnAreRefused) {
  OffscreenRenderer r(8, 8);
  const auto content = [](bool geometry) {
    auto scene = std::make_unique<brix::Scene>();
    if (geometry) scene->layer_tiles.push_back({brix::kClipGeometryRecord});
    return std::make_shared<brix::PaintState>(std::move(scene));
  };
  brix::LayerTileRecord two_states{brix::kClipContentRecordBase};
  two_states.paint_states = std::make_shared<const std::vector<brix::PaintStateEntry>>(
      std::vector<brix::PaintStateEntry>{{content(true), {}}, {content(true), {}}});
  brix::LayerTileRecord no_geometry{brix::kClipContentRecordBase};
  no_geometry.paint_states =
      std::make_shared<const std::vector<brix::PaintStateEntry>>(std::vector<brix::PaintStateEntry>{{content(false), {}}});
  const FrameDrawContext frame{1, 1.0f, r.devices.device, r.devices.device_context, r.renderer->atlas(),
                               &*r.renderer->globals()};
  const brix::PolychromeSprite sprite = brix::testing::image(rect(0, 0, 4, 4));
  EXPECT_EQ(draw_rounded_clip_content(frame, r.renderer->pipelines(), *r.renderer, two_states, sprite, nullptr)
                .error()
                .to_string(),
            "rounded clip content");
  EXPECT_EQ(draw_rounded_clip_content(frame, r.renderer->pipelines(), *r.renderer, no_geometry, sprite, nullptr)
                .error()
                .to_string(),
            "rounded clip geometry");
  EXPECT_TRUE(r.renderer->fast_frame().fast_clip.shapes.empty());
}

TEST(FrameDrawing, AClipGeometryTextureTheDeviceDoesNotMakeEndsTheFrame) {
  OffscreenRenderer r(frame_width, frame_height);
  brix::Scene scene = testing::sample_scene(r);
  r.devices.device->test_control().inject(host::gpu::Call::create_texture, {host::gpu::Status::ok, true});
  base::Result<void> drawn = r.renderer->draw(scene, false);
  ASSERT_FALSE(drawn.ok());
  EXPECT_EQ(drawn.error().outermost(), "clip geometry texture");
  EXPECT_TRUE(r.renderer->fast_frame().fast_clip.shapes.empty());
  // The next frame starts afresh.
  EXPECT_TRUE(r.renderer->draw(scene, false).ok());
}

TEST(FrameDrawing, AFailedDrawIsWrappedWithTheSceneSize) {
  OffscreenRenderer r(frame_width, frame_height);
  brix::Scene scene = testing::sample_scene(r);
  // The batch-start write after the opaque pre-pass (the first draw) fails.
  host::gpu::TestControl& control = r.devices.device->test_control();
  control.set_recording(true);
  ASSERT_TRUE(r.renderer->draw(scene, false).ok());
  uint32_t maps_before = 0;
  bool drawn_once = false;
  for (const host::gpu::LoggedCall& call : control.calls()) {
    if (call.call == host::gpu::Call::draw_instanced) drawn_once = true;
    if (call.call != host::gpu::Call::map) continue;
    if (drawn_once) break;
    maps_before += 1;
  }
  control.inject(host::gpu::Call::map, {host::gpu::Status::device_removed, false, maps_before});
  base::Result<void> drawn = r.renderer->draw(scene, false);
  ASSERT_FALSE(drawn.ok());
  EXPECT_EQ(drawn.error().outermost(),
            "scene too large:1 paths, 1 shadows, 4 quads, 1 underlines, 6 mono, 0 subpixel, 2 poly, 0 surfaces");
}

TEST(FrameDrawing, WithACaptureToolAttachedTheFastPathDeclines) {
  OffscreenRenderer r(8, 8);
  brix::Scene scene;
  r.devices.device->test_control().set_annotation_status(1);
  EXPECT_FALSE(r.renderer->draw_fast_frame(scene).value());
  r.devices.device->test_control().set_annotation_status(0);
  EXPECT_TRUE(r.renderer->draw_fast_frame(scene).value());
}

TEST(FrameDrawing, ASpriteBatchOnAFreedOrUnknownTextureDrawsNothing) {
  OffscreenRenderer r(8, 8);
  EXPECT_TRUE(r.renderer->draw_subpixel_sprites({5, 2}, 0, 1).ok());
  EXPECT_TRUE(r.renderer->draw_polychrome_sprites({0, 1}, 0, 1).ok());
}

TEST(FrameDrawing, ARangePastTheUploadedInstancesIsRefused) {
  OffscreenRenderer r(8, 8);
  const size_t capacity = r.renderer->pipelines().quad.instances.capacity;
  EXPECT_EQ(r.renderer->draw_quads(capacity, 1).error().to_string(),
            "DirectX instance range exceeds the quad_pipeline buffer");
  EXPECT_EQ(r.renderer->draw_opaque_quads(capacity + 1).error().to_string(),
            "DirectX instance range exceeds the quad_pipeline buffer");
}

}  // namespace
}  // namespace brix_windows
