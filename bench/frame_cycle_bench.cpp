// A window's frame cycle: frame requests on an open window that nothing changes, and a frame
// of hitboxes and quads painted through the window's paint services, drawn and swapped
// without rasterising.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/composition/composition_surface.h"
#include "framework/scene/snapped_quad.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace brix {
namespace {

struct CountingPresenter final : CompositionPresenter {
  int64_t presents = 0;
  void draw(const Scene&) override { ++presents; }
  void present_via_composition(std::vector<SurfaceSceneRanges>, const Scene&) override { ++presents; }
  base::Result<void> update_composition_tree(const std::vector<CompositionSurfaceEntry>&) override { return {}; }
};

// One second of 60 Hz frame requests on a window whose first frame is presented and that
// nothing changes: it neither draws nor presents nor asks for another frame.
void BM_IdleWindowFrameRequests(benchmark::State& state) {
  testing::TestApp test;
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;
  auto presenter = std::make_shared<CountingPresenter>();
  {
    AppMut app = test.borrow();
    handle = testing::open_test_window(*app);
    native = test.platform->windows().back();
    (void)app->update_window(handle.id, [&](AnyView, Window& window, App&) { window.set_presenter(presenter); });
  }
  native->on_request_frame.call(FrameRequest{});
  int64_t presents = presenter->presents;
  size_t asked = native->frame_requests;
  int64_t seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < 60; ++i) {
      test.platform->dispatcher()->advance_clock(Duration(0, 16'666'667));
      native->on_request_frame.call(FrameRequest{});
    }
    ++seconds;
  }
  state.counters["draws_per_second"] =
      static_cast<double>(presenter->presents - presents) / static_cast<double>(seconds);
  state.counters["frames_asked_for"] = static_cast<double>(native->frame_requests - asked);
}
BENCHMARK(BM_IdleWindowFrameRequests)->Unit(benchmark::kMicrosecond);

// A frame of 1,000 hitboxes and 1,000 bordered, rounded quads on a 2x display, then the draw
// that finishes the scene and swaps the frames.
void BM_HitboxesAndQuadsFrame(benchmark::State& state) {
  testing::TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  const int count = static_cast<int>(state.range(0));
  PaintQuad quad;
  quad.background.solid = Hsla{0.6f, 0.5f, 0.5f, 1};
  quad.border_color = Hsla{0, 0, 0, 1};
  quad.border_widths = Edges<float>::all(1);
  quad.corner_radii = Corners<float>::all(4);
  (void)app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    window.paint_state().scale_factor = 2;
    for (auto _ : state) {
      for (int i = 0; i < count; ++i) {
        float x = static_cast<float>(i % 40) * 20.25f, y = static_cast<float>(i / 40) * 24.5f;
        Hitbox hitbox = window.insert_hitbox({{Pixels(x), Pixels(y)}, {Pixels(18), Pixels(22)}}, 0);
        benchmark::DoNotOptimize(hitbox);
        quad.bounds = {{x, y}, {18, 22}};
        window.paint_quad(quad);
      }
      window.draw(app).clear(app.element_arena());
    }
  });
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HitboxesAndQuadsFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
