// A whole frame of a settings-window-like scene: 1280x800, 300 bordered rounded quads (a rail,
// cards, rows and controls), 40 card shadows, 2,000 glyph sprites in text lines and 20 colour
// icons. The window renderer draws it on one drawing thread and in row bands on eight, each on
// four pixel lanes and (where the processor has AVX2) on eight; its draw covers the frame
// begin, the instance upload, the occlusion culling and every batch. cairo draws the same
// scene's primitives into an ARGB32 image surface on one thread (bench/cairo_scene.h says
// how). CPU times are the whole process's, every drawing thread counted. Each side writes its
// picture once, renderer_frame_device.png and renderer_frame_cairo.png in the working
// directory, so that a reader can see both draw the same thing.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <vector>

#include "bench/cairo_scene.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/directx_renderer/renderer_resources.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/testing/settings_scene.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/present_target.h"

namespace {

using brix_windows::testing::settings_height;
using brix_windows::testing::settings_scene;
using brix_windows::testing::settings_width;

class RendererFrame {
 public:
  RendererFrame(unsigned threads, bool wide_lanes) {
    const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
    host::gpu::CreatedDevice created = host::gpu::create_device(
        host::gpu::software_adapter(), levels, {brix_windows::shaders::renderer_programs(), threads, wide_lanes});
    devices_ = {std::make_shared<host::gpu::Adapter>(host::gpu::software_adapter()), host::gpu::create_factory(),
                created.device, created.context};
    renderer_ = brix_windows::DirectXRenderer::create_for_target({}, std::make_shared<host::gpu::OffscreenTarget>(),
                                                                 devices_, false)
                    .take();
    (void)renderer_->resize(settings_width, settings_height);
    scene_ = settings_scene(*renderer_->atlas());
  }

  const brix::Scene& scene() const { return scene_; }

  base::Result<void> draw() {
    base::Result<void> drawn = renderer_->draw(scene_, false);
    devices_.device_context->flush();
    return drawn;
  }

  std::vector<uint8_t> pixels() { return devices_.device_context->read_texture(*renderer_->resources()->back_buffer); }

  // A tile's texels, cut from its atlas texture.
  std::vector<uint8_t> tile_pixels(const brix::AtlasTile& tile) {
    const auto view = renderer_->atlas()->texture_view(tile.texture_id);
    const host::gpu::Texture& texture = *view->texture();
    const uint32_t texel = texture.desc().format == host::gpu::Format::r8_unorm ? 1 : 4;
    const std::vector<uint8_t> all = devices_.device_context->read_texture(texture);
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < tile.bounds.size.height; ++y) {
      const size_t start =
          (size_t(tile.bounds.origin.y + y) * texture.desc().width + size_t(tile.bounds.origin.x)) * texel;
      pixels.insert(pixels.end(), all.begin() + long(start),
                    all.begin() + long(start + tile.bounds.size.width * texel));
    }
    return pixels;
  }

 private:
  brix_windows::DirectXDevices devices_;
  std::unique_ptr<brix_windows::DirectXRenderer> renderer_;
  brix::Scene scene_;
};

void write_picture(const char* path, cairo_surface_t* surface) {
  cairo_surface_write_to_png(surface, path);
  std::fprintf(stderr, "wrote %s\n", path);
}

void write_device_picture_once(RendererFrame& frame) {
  static bool written = false;
  if (written) return;
  written = true;
  std::vector<uint8_t> pixels = frame.pixels();
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels.data(), CAIRO_FORMAT_ARGB32, int(settings_width), int(settings_height), int(settings_width * 4));
  write_picture("renderer_frame_device.png", surface);
  cairo_surface_destroy(surface);
}

void full_frame(benchmark::State& state) {
  const unsigned threads = unsigned(state.range(0));
  const bool wide_lanes = state.range(1) == 8;
  if (wide_lanes && !host::gpu::wide_lanes_available()) state.SkipWithError("this processor has no AVX2");
  RendererFrame frame(threads, wide_lanes);
  state.counters["quads"] = double(frame.scene().quads.size());
  state.counters["glyphs"] = double(frame.scene().monochrome_sprites.size());
  for (auto _ : state) {
    base::Result<void> drawn = frame.draw();
    if (!drawn.ok()) state.SkipWithError(drawn.error().to_string().c_str());
  }
  write_device_picture_once(frame);
}
BENCHMARK(full_frame)
    ->ArgNames({"threads", "lanes"})
    ->ArgsProduct({{1, 8}, {4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void cairo_frame(benchmark::State& state) {
  // The renderer's atlas holds the tiles; cairo takes copies of their texels.
  RendererFrame frame(1, false);
  bench::CairoScene cairo(frame.scene(), settings_width, settings_height,
                          [&](const brix::AtlasTile& tile) { return frame.tile_pixels(tile); });
  state.counters["quads"] = double(frame.scene().quads.size());
  state.counters["glyphs"] = double(frame.scene().monochrome_sprites.size());
  for (auto _ : state) cairo.draw();
  static bool written = false;
  if (!written) write_picture("renderer_frame_cairo.png", cairo.surface());
  written = true;
}
BENCHMARK(cairo_frame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
