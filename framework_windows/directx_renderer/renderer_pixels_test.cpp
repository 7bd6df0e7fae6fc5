#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/testing/png_files.h"
#include "framework_windows/testing/sample_scene.h"
#include "framework_windows/testing/settings_scene.h"
#include "host/gpu/adapter.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/present_target.h"

// Frames pinned to the byte: the device's arithmetic is fixed, so a change to how it fills
// pixels (lanes, spans, bands, sampling, shadows) must leave every byte of these frames as it
// was. Each frame is compared by a 64-bit FNV-1a hash of its BGRA bytes, drawn on one thread
// and in row bands on eight, on four lanes and (where the processor has AVX2) on eight. A
// frame that differs is written as a PNG to look at. Each hash is also that of the frame drawn
// with overdraw culling off.
namespace brix_windows {
namespace {

using testing::filled;
using testing::hsla;
using testing::rect;

struct Frame {
  uint32_t width, height;
  std::vector<uint8_t> pixels;
};

class PinnedRenderer {
 public:
  PinnedRenderer(uint32_t width, uint32_t height, unsigned threads, bool wide_lanes) {
    const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
    host::gpu::CreatedDevice created =
        host::gpu::create_device(host::gpu::software_adapter(), levels, {shaders::renderer_programs(), threads, wide_lanes});
    devices_ = {std::make_shared<host::gpu::Adapter>(host::gpu::software_adapter()), host::gpu::create_factory(),
                created.device, created.context};
    renderer_ =
        DirectXRenderer::create_for_target({}, std::make_shared<host::gpu::OffscreenTarget>(), devices_, false).take();
    EXPECT_TRUE(renderer_->resize(width, height).ok());
    width_ = width;
    height_ = height;
  }

  DirectXAtlas& atlas() { return *renderer_->atlas(); }

  Frame draw(brix::Scene& scene) {
    base::Result<void> drawn = renderer_->draw(scene, false);
    EXPECT_TRUE(drawn.ok()) << drawn.error().to_string();
    return {width_, height_, devices_.device_context->read_texture(*renderer_->resources()->back_buffer)};
  }

 private:
  DirectXDevices devices_;
  std::unique_ptr<DirectXRenderer> renderer_;
  uint32_t width_ = 0, height_ = 0;
};

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

// Everything at fractional places and sizes: edges, corners and borders cut pixels, sprites
// are scaled so that sampling weighs four texels, shadows have corners of every blur.
brix::Scene scattered_scene(DirectXAtlas& atlas) {
  brix::Scene scene;
  const brix::AtlasTile glyph =
      testing::atlas_tile(atlas, {brix::AtlasSvgKey{"disc", {12, 12}}}, 12, 12, testing::disc(12));
  const brix::AtlasTile icon =
      testing::atlas_tile(atlas, {brix::AtlasImageKey{1, 0}}, 16, 16, testing::checker(16, false));
  scene.insert_primitive(filled(rect(0, 0, 640, 400), hsla(0.58f, 0.2f, 0.96f, 1)));
  for (int i = 0; i < 24; ++i) {
    const float x = 8.3f + (i % 6) * 104.7f, y = 10.6f + (i / 6) * 96.2f;
    const float blur = 0.5f + float(i % 5) * 3.1f, spread = blur * 2 + 1.5f;
    brix::Shadow shadow =
        brix::testing::shadow(rect(x - spread, y + 1.7f - spread, 80.4f + i + 2 * spread, 60.3f + 2 * spread));
    shadow.blur_radius = blur;
    shadow.shape_bounds = rect(x, y + 1.7f, 80.4f + i, 60.3f);
    shadow.shape_corner_radii = brix::Corners<float>::all(float(i % 4) * 4.6f);
    shadow.color = hsla(0.6f, 0.3f, 0.1f, 0.25f + 0.05f * float(i % 7));
    if (i % 5 == 4) {
      // Inset: the blur falls inside the box.
      shadow.inset = 1;
      shadow.bounds = shadow.shape_bounds;
      shadow.corner_radii = shadow.shape_corner_radii;
      shadow.shape_bounds = rect(x + 3.2f, y + 4.9f, 74.4f + i, 54.3f);
    }
    scene.insert_primitive(shadow);
    scene.insert_primitive(filled(rect(x, y, 80.4f + i, 60.3f),
                                  hsla(0.05f * float(i % 20), 0.6f, 0.7f, i % 3 ? 1 : 0.7f), float(i % 4) * 4.6f,
                                  float(i % 3) * 1.3f, hsla(0.1f, 0.5f, 0.3f, 1)));
    for (int k = 0; k < 5; ++k) {
      brix::MonochromeSprite s = brix::testing::glyph(rect(x + 4.25f + k * 13.5f, y + 6.4f, 12.8f, 12.8f));
      s.tile = glyph;
      s.color = hsla(0.07f * float(k), 0.7f, 0.25f, 1);
      scene.insert_primitive(s);
    }
    brix::PolychromeSprite image = brix::testing::image(rect(x + 20.7f, y + 24.3f, 23.1f + i, 27.9f));
    image.tile = icon;
    image.corner_radii = brix::Corners<float>::all(float(i % 3) * 3.3f);
    scene.insert_primitive(image);
  }
  brix::RoundedClipScene::build(scene);
  return scene;
}

struct PinnedFrame {
  const char* name;
  uint32_t width, height;
  brix::Scene (*scene)(DirectXAtlas&);
  uint64_t hash;
};

const PinnedFrame pinned_frames[] = {
    {"settings_frame", testing::settings_width, testing::settings_height, testing::settings_scene,
     0x07fb8a3ecab5bca7ull},
    {"sample_frame", 200, 150, testing::sample_scene, 0x57b6debe9d2e6306ull},
    {"scattered_frame", 640, 400, scattered_scene, 0xdd27ee15cc1cff38ull},
};

TEST(RendererPixels, FramesKeepEveryByteOnOneThreadAndOnEight) {
  for (const PinnedFrame& pinned : pinned_frames) {
    for (unsigned threads : {1u, 8u}) {
      for (bool wide_lanes : {false, true}) {
        PinnedRenderer renderer(pinned.width, pinned.height, threads, wide_lanes);
        brix::Scene scene = pinned.scene(renderer.atlas());
        const Frame frame = renderer.draw(scene);
        const uint64_t hash = fnv1a(frame.pixels);
        if (hash != pinned.hash) {
          const std::string lanes = wide_lanes ? "eight" : "four";
          const std::string name = std::string(pinned.name) + "_" + std::to_string(threads) + "_" + lanes;
          ADD_FAILURE() << pinned.name << " on " << threads << " threads and " << lanes << " lanes hashes to 0x"
                        << std::hex << hash << "; drawn as "
                        << testing::save_png(name, frame.pixels, frame.width, frame.height);
        }
      }
    }
  }
}

}  // namespace
}  // namespace brix_windows
