// Frames that change a little, from the draw to the present, on one drawing thread: presenting
// only what changed against drawing and presenting the whole frame, both in the same run.
// `hover` flips one rail item's background on the 1280x800 settings frame (300 bordered
// rounded quads, 40 card shadows, 2,000 glyphs, 20 icons); `scroll` moves the list of a
// 1280x800 settings-like window by 40 pixels, up and down in turn. The present goes into
// memory, as a headless window's does, and takes the rectangles that changed. CPU times are the
// whole process's.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "base/result.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/testing/partial_frames.h"
#include "framework_windows/testing/settings_scene.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/present_target.h"
#include "host/shell/testing/scoped_env.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 800;

struct Window {
  host::gpu::CreatedDevice created;
  std::unique_ptr<brix_windows::DirectXRenderer> renderer;
};

Window open_window(bool partial) {
  host::shell::testing::ScopedEnv redraw("BRIX_PARTIAL_REDRAW", partial ? "1" : "0");
  const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
  Window w;
  w.created = host::gpu::create_device(host::gpu::software_adapter(), levels,
                                       {brix_windows::shaders::renderer_programs(), 1, false});
  const brix_windows::DirectXDevices devices{std::make_shared<host::gpu::Adapter>(host::gpu::software_adapter()),
                                             host::gpu::create_factory(), w.created.device, w.created.context};
  w.renderer = brix_windows::DirectXRenderer::create_for_target({}, std::make_shared<host::gpu::OffscreenTarget>(),
                                                                devices, false)
                   .take();
  (void)w.renderer->resize(kWidth, kHeight);
  return w;
}

// Presents the two frames in turn.
void present_in_turn(benchmark::State& state, Window& w, std::array<brix::Scene, 2>& frames) {
  for (brix::Scene& frame : frames) (void)w.renderer->present_swap_chain(frame, false);
  size_t next = 0;
  for (auto _ : state) {
    base::Result<void> presented = w.renderer->present_swap_chain(frames[next], false);
    if (!presented.ok()) state.SkipWithError(presented.error().to_string().c_str());
    next ^= 1;
  }
}

// Each frame presented partially, then the reference: the same frames drawn whole.
void partial_and_whole(benchmark::internal::Benchmark* b) {
  b->ArgName("partial")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

void hover(benchmark::State& state) {
  Window w = open_window(state.range(0) == 1);
  std::array<brix::Scene, 2> frames{brix_windows::testing::settings_scene(*w.renderer->atlas(), 5),
                                    brix_windows::testing::settings_scene(*w.renderer->atlas(), 6)};
  present_in_turn(state, w, frames);
}
BENCHMARK(hover)->Apply(partial_and_whole);

void scroll(benchmark::State& state) {
  Window w = open_window(state.range(0) == 1);
  brix_windows::testing::ChangingFrame frame;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.scroll = 120;
  brix::Scene first = brix_windows::testing::changing_scene(*w.renderer->atlas(), frame);
  frame.scroll = 160;
  std::array<brix::Scene, 2> frames{std::move(first),
                                    brix_windows::testing::changing_scene(*w.renderer->atlas(), frame)};
  present_in_turn(state, w, frames);
}
BENCHMARK(scroll)->Apply(partial_and_whole);

}  // namespace

BENCHMARK_MAIN();
