// A settings-like window of about 2,200 elements in nested views (a page of 10 sections of 20
// rows, each row a small view of a swatch, a label and 8 cells that reads one model entity),
// drawn after one row's model changed: the framework's work of the frame (render, layout,
// prepaint, paint and the scene's finish; no rasterising), with view retention on, against
// the same frame drawn with retention off, which renders every view.
#include <benchmark/benchmark.h>

#include "framework/testing/retained_tree_views.h"
#include "framework/testing/test_app.h"
#include "host/shell/testing/scoped_env.h"

namespace brix {
namespace {

constexpr int kSections = 10;
constexpr int kRows = 20;
constexpr int kCells = 8;

void draw_after_one_row_changes(benchmark::State& state, bool retention) {
  testing::TestApp test;
  AppMut app = test.borrow();
  testing::PageModels models;
  base::Result<AnyWindowHandle> opened = [&] {
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", retention ? "1" : "0");
    return app->open_window<testing::PageView>(
        {}, [&](Window&, App& app) { return testing::make_page(app, kSections, kRows, kCells, models); });
  }();
  const Entity<testing::RowModel>& changing = models.rows[kSections / 2][kRows / 2];
  uint64_t rendered = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    testing::change_row(*app, changing, [](testing::RowModel& row) { row.color.h = row.color.h > 0.5f ? 0.2f : 0.8f; });
    (void)app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
      window.draw(app).clear(app.element_arena());
      rendered += window.retained().counts.views_rendered;
    });
    ++frames;
  }
  state.counters["views_rendered"] = static_cast<double>(rendered) / static_cast<double>(frames);
}

void BM_OneRowChangedRetentionOff(benchmark::State& state) { draw_after_one_row_changes(state, false); }
void BM_OneRowChangedRetained(benchmark::State& state) { draw_after_one_row_changes(state, true); }

BENCHMARK(BM_OneRowChangedRetentionOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowChangedRetained)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
