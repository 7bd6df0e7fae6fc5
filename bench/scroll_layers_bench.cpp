// A settings-like page of 1280 by 800 (200 rows of a swatch with a hover style, a label and 8
// cells in a scroller over an opaque card) turned by the wheel 40 pixels a frame: the
// framework's work of the frame (render, layout, prepaint, paint and the scene's finish; no
// rasterising) with scroll layers on, which replay the scroller's recorded rows at each new
// offset, against the same frames with layers off, which prepaint and paint every row.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "framework/elements/div/div.h"
#include "framework/elements/text/text_element.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

constexpr float kPageWidth = 1280;
constexpr float kPageHeight = 800;
constexpr int kRows = 200;
constexpr float kRowHeight = 32;
constexpr float kStep = 40;

Background solid(Hsla colour) {
  Background fill;
  fill.solid = colour;
  return fill;
}

Div settings_row(int index) {
  StyleRefinement hovered;
  hovered.background = solid({0.6f, 0.8f, 0.3f, 1});
  Div swatch = div().id(ElementId(static_cast<uint64_t>(index))).hover(std::move(hovered));
  swatch.style().size = {Length::pixels(20), Length::pixels(20)};
  swatch.style().background = solid({static_cast<float>(index % 9) / 9.0f, 0.5f, 0.6f, 1});
  Div row = div();
  row.style().display = Display::Flex;
  row.style().gap = {DefiniteLength::pixels(8), DefiniteLength::pixels(8)};
  row.style().padding.top = DefiniteLength::pixels(6);
  row.style().size = {Length::pixels(kPageWidth), Length::pixels(kRowHeight)};
  row.style().text.font_size = AbsoluteLength::pixels(13);
  row.children().emplace_back(std::move(swatch));
  row.children().push_back(text(SharedString(fmt::format("Setting number {}", index + 1))));
  for (int cell = 0; cell < 8; ++cell) {
    Div box = div();
    box.style().size = {Length::pixels(60), Length::pixels(18)};
    box.style().background = solid({0.1f * static_cast<float>(cell), 0.2f, 0.9f, 1});
    row.children().emplace_back(std::move(box));
  }
  return row;
}

struct ScrolledSettings {
  Div render(Window&, Context<ScrolledSettings>&) {
    Div rows = div().id("rows");
    rows.style().size = {Length::pixels(kPageWidth), Length::pixels(kPageHeight)};
    rows.style().overflow = {Overflow::Hidden, Overflow::Scroll};
    for (int i = 0; i < kRows; ++i) rows.children().emplace_back(settings_row(i));
    Div card = div();
    card.style().background = solid({0, 0, 1, 1});
    card.style().size = {Length::pixels(kPageWidth), Length::pixels(kPageHeight)};
    card.children().emplace_back(std::move(rows));
    return card;
  }
};

void scroll_frames(benchmark::State& state, bool layers) {
  testing::TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle =
      app->open_window<ScrolledSettings>(
             {},
             [&](Window& window, App& app) {
               window.set_scroll_layers_enabled(layers);
               return app.new_entity<ScrolledSettings>([](Context<ScrolledSettings>&) { return ScrolledSettings{}; });
             })
          .value();
  const float range = kRows * kRowHeight - kPageHeight;
  float offset = 0;
  uint64_t repainted = 0, frames = 0;
  for (auto _ : state) {
    // Down 40 pixels a frame, back to the top at the end.
    float delta = offset + kStep > range ? offset : -kStep;
    offset = delta > 0 ? 0 : offset + kStep;
    (void)app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      window.paint_state().viewport_size = {Pixels(kPageWidth), Pixels(kPageHeight)};
      window.dispatch_input(ScrollWheelEvent{{Pixels(100), Pixels(100)}, ScrollPixels{0, delta}, {}, TouchPhase::Moved},
                            app);
      uint64_t before = window.layout_engine_slot()->counters().layers_repainted;
      window.draw(app).clear(app.element_arena());
      repainted += window.layout_engine_slot()->counters().layers_repainted - before;
    });
    ++frames;
  }
  state.counters["layer_repaints"] = static_cast<double>(repainted) / static_cast<double>(frames);
}

void BM_ScrollLayersOff(benchmark::State& state) { scroll_frames(state, false); }
void BM_ScrollLayersOn(benchmark::State& state) { scroll_frames(state, true); }

BENCHMARK(BM_ScrollLayersOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollLayersOn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
