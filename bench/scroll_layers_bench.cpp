// A settings-like page of 1280 by 800 (200 rows of a swatch with a hover style, a label and 8
// cells in a scroller over an opaque card) turned by the wheel 40 pixels a frame, with scroll
// layers on, which replay the scroller's recorded rows at each new offset and show them from
// cached tiles, against the same frames with layers off, which prepaint and paint every row.
// `BM_ScrollLayers*` times the framework's work of the frame alone (render, layout, prepaint,
// paint and the scene's finish; no rasterising); `BM_ScrollPresented*` the whole frame a
// window on the X server of $DISPLAY does, from the draw to the picture put into the window:
// the framework's work, the tiles or the scene rasterised by the software device, and the
// present. Pin it to one core (taskset -c 2): the device's workers then share it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "framework/app/app_cell.h"
#include "framework/elements/div/div.h"
#include "framework/elements/text/text_element.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "host/win/message_loop.h"
#include "host/win/window_system.h"

namespace brix {
namespace {

namespace win = host::win;
using Clock = std::chrono::steady_clock;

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

// The wheel's next turn: down 40 pixels a frame, back to the top at the end.
class WheelTurns {
 public:
  float next() {
    constexpr float range = kRows * kRowHeight - kPageHeight;
    float delta = offset_ + kStep > range ? offset_ : -kStep;
    offset_ = delta > 0 ? 0 : offset_ + kStep;
    return delta;
  }

 private:
  float offset_ = 0;
};

void turn_wheel(Window& window, App& app, float delta) {
  window.dispatch_input(ScrollWheelEvent{{Pixels(100), Pixels(100)}, ScrollPixels{0, delta}, {}, TouchPhase::Moved},
                        app);
}

// How often the scroller's layer was painted again, per frame.
class RepaintShare {
 public:
  void before(Window& window) { before_ = window.layout_engine_slot()->counters().layers_repainted; }
  void after(Window& window) {
    repainted_ += window.layout_engine_slot()->counters().layers_repainted - before_;
    ++frames_;
  }
  double share() const { return frames_ == 0 ? 0 : static_cast<double>(repainted_) / static_cast<double>(frames_); }

 private:
  uint64_t before_ = 0, repainted_ = 0, frames_ = 0;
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
  WheelTurns wheel;
  RepaintShare repaints;
  for (auto _ : state) {
    (void)app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      window.paint_state().viewport_size = {Pixels(kPageWidth), Pixels(kPageHeight)};
      turn_wheel(window, app, wheel.next());
      repaints.before(window);
      window.draw(app).clear(app.element_arena());
      repaints.after(window);
    });
  }
  state.counters["layer_repaints"] = repaints.share();
}

void BM_ScrollLayersOff(benchmark::State& state) { scroll_frames(state, false); }
void BM_ScrollLayersOn(benchmark::State& state) { scroll_frames(state, true); }

BENCHMARK(BM_ScrollLayersOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollLayersOn)->Unit(benchmark::kMicrosecond);

// The page in a window of the platform on the X server, presented through the window renderer
// as the program's windows are.
void presented_frames(benchmark::State& state, bool layers) {
  if (!win::use_window_system(win::WindowSystem::x11).ok()) return state.SkipWithError("no X server");
  auto made = brix_windows::testing::windowed_platform();
  if (!made.ok()) return state.SkipWithError(made.error().to_string().c_str());
  std::shared_ptr<brix_windows::WindowsPlatform> platform(std::move(made).take());
  std::shared_ptr<AppCell> cell = App::create(platform);
  AnyWindowHandle handle;
  {
    AppMut app = cell->borrow_mut();
    WindowParams params;
    params.bounds = WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(kPageWidth), Pixels(kPageHeight)}});
    base::Result<AnyWindowHandle> opened = app->open_window<ScrolledSettings>(params, [&](Window& window, App& app) {
      window.set_scroll_layers_enabled(layers);
      return app.new_entity<ScrolledSettings>([](Context<ScrolledSettings>&) { return ScrolledSettings{}; });
    });
    if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
    handle = *opened;
  }
  WheelTurns wheel;
  RepaintShare repaints;
  // One frame: the wheel's turn reaches the window, which draws and presents.
  auto frame = [&] {
    (void)cell->borrow_mut()->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      turn_wheel(window, app, wheel.next());
      repaints.before(window);
      window.draw_and_present(false, app);
      repaints.after(window);
    });
  };
  // The window is mapped and shown, then warm: the glyphs rasterised, the layer's tiles made
  // once, down the whole page and back.
  brix_windows::testing::run_loop_until([] { return false; }, std::chrono::milliseconds(300));
  for (int i = 0; i < 2 * kRows * kRowHeight / kStep; ++i) frame();
  repaints = {};

  std::vector<double> frames_us;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    frame();
    frames_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // What the frame left for the message loop (exposures, the X server's replies), untimed.
    state.PauseTiming();
    while (auto m = win::peek_message()) {
      win::translate_message(*m);
      win::dispatch_message(*m);
    }
    state.ResumeTiming();
  }
  std::sort(frames_us.begin(), frames_us.end());
  if (!frames_us.empty()) state.counters["median_us"] = frames_us[frames_us.size() / 2];
  state.counters["layer_repaints"] = repaints.share();
  {
    AppMut app = cell->borrow_mut();
    (void)app->update_window(handle.id, [](AnyView, Window& window, App&) { window.remove(); });
  }
  while (auto m = win::peek_message()) win::dispatch_message(*m);
  cell.reset();
  platform.reset();
}

void BM_ScrollPresentedLayersOff(benchmark::State& state) { presented_frames(state, false); }
void BM_ScrollPresentedLayersOn(benchmark::State& state) { presented_frames(state, true); }

// One pass down the page a repetition: 140 turns of the wheel.
BENCHMARK(BM_ScrollPresentedLayersOff)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(140);
BENCHMARK(BM_ScrollPresentedLayersOn)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(140);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
