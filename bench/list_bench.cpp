// A virtualised list of items of varying height, scrolled by three wheel lines a frame, drawn
// as a window's root view: render, layout, prepaint and paint, without rasterising. The same
// scroll over a list of 1,000 items and one of 100,000 shows whether a frame's work grows
// with the items the list holds or only with the items it shows; with the list as a retained
// layer (the second argument 1) and without.
#include <benchmark/benchmark.h>

#include "framework/elements/div/div.h"
#include "framework/elements/list/list.h"
#include "framework/layout/layout_engine.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"

namespace brix {
namespace {

// Each run scrolls through this many items from the middle of the list, then starts again.
constexpr uint64_t kScrolledItems = 400;

Background fill(float l) {
  Background b;
  b.solid = Hsla{0.6f, 0.2f, l, 1};
  return b;
}

Div block(float width, float height) {
  Div d = div();
  d.style().size = {Length::pixels(width), Length::pixels(height)};
  d.style().background = fill(0.3f);
  return d;
}

// A row: a badge and two lines' blocks, 28 to 68 pixels tall. Rows repeat every 1,000 items, so
// that both lists scroll through the same rows.
AnyElement item(uint64_t index) {
  index %= 1'000;
  Div row = div();
  row.style().display = Display::Flex;
  row.style().align_items = AlignItems::Center;
  row.style().gap.width = DefiniteLength::pixels(8);
  row.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(6));
  row.style().background = fill(index % 2 == 0 ? 0.97f : 0.93f);
  row.children().emplace_back(block(16, 16));
  Div text = div();
  text.style().display = Display::Flex;
  text.style().flex_direction = FlexDirection::Column;
  text.style().gap.height = DefiniteLength::pixels(4);
  text.children().emplace_back(block(static_cast<float>(120 + index * 37 % 200), 12));
  text.children().emplace_back(
      block(static_cast<float>(80 + index * 53 % 240), static_cast<float>(4 + index * 7 % 40)));
  row.children().emplace_back(std::move(text));
  return AnyElement(std::move(row));
}

struct ListView {
  ListState list;
  uint64_t built = 0;
  List render(Window&, Context<ListView>&) {
    List l(list, [this](uint64_t index, ElementWindow&, App&) {
      ++built;
      return item(index);
    });
    l.style().size = {Length::pixels(480), Length::pixels(800)};
    return l;
  }
};

void BM_ListWheelFrame(benchmark::State& state) {
  const uint64_t count = static_cast<uint64_t>(state.range(0));
  const bool layers = state.range(1) != 0;
  // Near the middle, at the same row in both lists.
  const uint64_t start = count / 2'000 * 1'000 + 500;
  testing::TestApp test;
  AppMut app = test.borrow();
  std::optional<Entity<ListView>> root;
  ListState list(count, ListGravity::Top, 200);
  base::Result<AnyWindowHandle> opened = app->open_window<ListView>({}, [&](Window&, App& app) {
    root = app.new_entity<ListView>([&](Context<ListView>&) { return ListView{list}; });
    return *root;
  });
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  (void)app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    window.paint_state().viewport_size = {Pixels(480), Pixels(800)};
    window.paint_state().scale_factor = 1.5f;
    window.set_scroll_layers_enabled(layers);
    set_scroll_top(*list.cell().borrow_mut(), ListPosition{start, 0});
    window.draw(app).clear(app.element_arena());
    const PlatformInputEvent wheel =
        ScrollWheelEvent{{Pixels(240), Pixels(400)}, ScrollLines{0, -3}, {}, TouchPhase::Moved};
    uint64_t frames = 0;
    uint64_t built_before = app.read_entity(*root).built;
    for (auto _ : state) {
      // The wheel scrolls from the painted position: a jump back waits for its own frame, and
      // tells the view, so that the frame after it scrolls again.
      if (list.scroll_position().item_index >= start + kScrolledItems) {
        set_scroll_top(*list.cell().borrow_mut(), ListPosition{start, 0});
        app.notify(root->entity_id());
      } else {
        window.dispatch_input(wheel, app);
      }
      window.draw(app).clear(app.element_arena());
      ++frames;
    }
    state.counters["items_built_per_frame"] =
        static_cast<double>(app.read_entity(*root).built - built_before) / static_cast<double>(frames);
    state.counters["quads"] = static_cast<double>(window.rendered_frame().scene.quads.size());
    const LayoutCounters& counters = window.layout_engine_slot()->counters();
    state.counters["items_kept_per_frame"] =
        static_cast<double>(counters.list_items_kept) / static_cast<double>(frames + 1);
  });
}
BENCHMARK(BM_ListWheelFrame)
    ->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})
    ->ArgNames({"items", "layers"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
