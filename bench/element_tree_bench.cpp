// A settings-window-like element tree of about 2,000 divs drawn frame after frame as a
// window's root view: render, request layout, layout, prepaint, paint and the scene's finish,
// without rasterising. Also the pointer moving over the drawn tree.
#include <benchmark/benchmark.h>

#include "framework/layout/layout_engine.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "settings_tree.h"

namespace brix {
namespace {

struct SettingsView {
  int elements = 0;
  Div render(Window&, Context<SettingsView>&) {
    int count = 0;
    Div root = settings_tree::root(count);
    elements = count;
    return root;
  }
};

// Frame after frame of the whole tree, built anew each time, with the pointer over a row.
void BM_SettingsTreeFrame(benchmark::State& state) {
  testing::TestApp test;
  AppMut app = test.borrow();
  std::optional<Entity<SettingsView>> root;
  base::Result<AnyWindowHandle> opened = app->open_window<SettingsView>({}, [&](Window&, App& app) {
    root = app.new_entity<SettingsView>([](Context<SettingsView>&) { return SettingsView{}; });
    return *root;
  });
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  (void)app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    window.paint_state().viewport_size = {Pixels(1280), Pixels(800)};
    window.paint_state().scale_factor = 1.5f;
    window.dispatch_input(MouseMoveEvent{{Pixels(600), Pixels(200)}, std::nullopt, {}}, app);
    window.draw(app).clear(app.element_arena());
    for (auto _ : state) window.draw(app).clear(app.element_arena());
    state.counters["elements"] = static_cast<double>(app.read_entity(*root).elements);
    state.counters["quads"] = static_cast<double>(window.rendered_frame().scene.quads.size());
    // Every node after the first frame's is kept.
    state.counters["layout_nodes_made"] = static_cast<double>(window.layout_engine_slot()->counters().nodes_created);
    state.counters["hitboxes"] = static_cast<double>(window.rendered_frame().hitboxes.size());
  });
}
BENCHMARK(BM_SettingsTreeFrame)->Unit(benchmark::kMillisecond);

// The pointer moving over the drawn tree, between two rows of a card and a switch, so that
// every move changes what is hovered: the window's hit test of the rendered frame's hitboxes
// and its mouse listeners' pass (the hover and group-hover checks), without the redraw.
void BM_PointerMoveOverSettingsTree(benchmark::State& state) {
  testing::TestApp test;
  AppMut app = test.borrow();
  base::Result<AnyWindowHandle> opened = app->open_window<SettingsView>({}, [&](Window&, App& app) {
    return app.new_entity<SettingsView>([](Context<SettingsView>&) { return SettingsView{}; });
  });
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  (void)app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    window.paint_state().viewport_size = {Pixels(1280), Pixels(800)};
    window.paint_state().scale_factor = 1.5f;
    window.draw(app).clear(app.element_arena());
    const Point<Pixels> points[] = {
        {Pixels(600), Pixels(200)}, {Pixels(600), Pixels(262)}, {Pixels(1180), Pixels(200)}};
    size_t next = 0;
    for (auto _ : state) {
      DispatchEventResult answer = window.dispatch_input(MouseMoveEvent{points[next], std::nullopt, {}}, app);
      benchmark::DoNotOptimize(answer);
      next = (next + 1) % 3;
    }
    state.counters["hitboxes"] = static_cast<double>(window.rendered_frame().hitboxes.size());
    state.counters["listeners"] = static_cast<double>(window.rendered_frame().mouse_listeners.size());
    state.counters["hit"] = static_cast<double>(window.mouse_hit_test().ids.size());
  });
}
BENCHMARK(BM_PointerMoveOverSettingsTree)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
