// A whole frame of a settings-window-like scene through the window renderer: 1280x800, 300
// bordered rounded quads (a rail, cards, rows and controls), 40 card shadows, 2,000 glyph
// sprites in text lines and 20 colour icons. The draw covers the frame begin, the instance
// upload, the occlusion culling and every batch, on one drawing thread and on eight, each on
// four pixel lanes and (where the processor has AVX2) on eight. CPU times are the whole
// process's, every drawing thread counted.
#include <benchmark/benchmark.h>

#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/testing/settings_scene.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/present_target.h"

namespace {

using brix_windows::testing::settings_height;
using brix_windows::testing::settings_scene;
using brix_windows::testing::settings_width;

void full_frame(benchmark::State& state) {
  const unsigned threads = unsigned(state.range(0));
  const bool wide_lanes = state.range(1) == 8;
  if (wide_lanes && !host::gpu::wide_lanes_available()) state.SkipWithError("this processor has no AVX2");
  const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
  host::gpu::CreatedDevice created = host::gpu::create_device(
      host::gpu::software_adapter(), levels, {brix_windows::shaders::renderer_programs(), threads, wide_lanes});
  const brix_windows::DirectXDevices devices{std::make_shared<host::gpu::Adapter>(host::gpu::software_adapter()),
                                             host::gpu::create_factory(), created.device, created.context};
  auto renderer = brix_windows::DirectXRenderer::create_for_target(
                      {}, std::make_shared<host::gpu::OffscreenTarget>(), devices, false)
                      .take();
  (void)renderer->resize(settings_width, settings_height);
  brix::Scene scene = settings_scene(*renderer->atlas());
  state.counters["quads"] = double(scene.quads.size());
  state.counters["glyphs"] = double(scene.monochrome_sprites.size());
  for (auto _ : state) {
    base::Result<void> drawn = renderer->draw(scene, false);
    if (!drawn.ok()) state.SkipWithError(drawn.error().to_string().c_str());
    created.context->flush();
  }
}
BENCHMARK(full_frame)
    ->ArgNames({"threads", "lanes"})
    ->ArgsProduct({{1, 8}, {4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
