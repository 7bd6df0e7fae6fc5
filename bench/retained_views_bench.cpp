// A settings-like window of about 2,200 elements in nested views (a page of 10 sections of 20
// rows, each row a small view of a swatch, a label and 8 cells that reads one model entity),
// drawn after one row changed: the framework's work of the frame (render, layout, prepaint,
// paint and the scene's finish; no rasterising), with view retention on, against the same
// frame drawn with retention off, which renders every view. A change of the row's model
// renders the views that read it (the row, its section and the page); a change of the row
// view itself, which it is told of, renders the row alone and splices it into the others; with
// sections and rows laid out as boxes, the row renders at prepaint inside its section's box.
#include <benchmark/benchmark.h>

#include "framework/testing/retained_tree_views.h"
#include "framework/testing/test_app.h"
#include "host/shell/testing/scoped_env.h"

namespace brix {
namespace {

constexpr int kSections = 10;
constexpr int kRows = 20;
constexpr int kCells = 8;

// Changes one row's model, or the row view itself.
enum class Change { Model, View };

void draw_after_one_row_changes(benchmark::State& state, bool retention, Change change,
                                testing::Boxes boxes = testing::Boxes::None) {
  testing::TestApp test;
  AppMut app = test.borrow();
  testing::PageModels models;
  base::Result<AnyWindowHandle> opened = [&] {
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", retention ? "1" : "0");
    return app->open_window<testing::PageView>(
        {}, [&](Window&, App& app) { return testing::make_page(app, kSections, kRows, kCells, models, boxes); });
  }();
  const Entity<testing::RowModel>& changing = models.rows[kSections / 2][kRows / 2];
  const Entity<testing::RowView>& changing_view = models.views[kSections / 2][kRows / 2];
  uint64_t rendered = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    if (change == Change::Model) {
      testing::change_row(*app, changing,
                          [](testing::RowModel& row) { row.color.h = row.color.h > 0.5f ? 0.2f : 0.8f; });
    } else {
      testing::change_row_view(*app, changing_view, [](testing::RowView& row) { row.cells = row.cells == 8 ? 7 : 8; });
    }
    (void)app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
      window.draw(app).clear(app.element_arena());
      rendered += window.retained().counts.views_rendered;
    });
    ++frames;
  }
  state.counters["views_rendered"] = static_cast<double>(rendered) / static_cast<double>(frames);
}

void BM_OneRowChangedRetentionOff(benchmark::State& state) { draw_after_one_row_changes(state, false, Change::Model); }
void BM_OneRowChangedRetained(benchmark::State& state) { draw_after_one_row_changes(state, true, Change::Model); }
void BM_OneRowViewChangedRetentionOff(benchmark::State& state) {
  draw_after_one_row_changes(state, false, Change::View);
}
void BM_OneRowViewChangedRetained(benchmark::State& state) { draw_after_one_row_changes(state, true, Change::View); }
void BM_OneRowViewChangedInBoxes(benchmark::State& state) {
  draw_after_one_row_changes(state, true, Change::View, testing::Boxes::SectionsAndRows);
}

BENCHMARK(BM_OneRowChangedRetentionOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowChangedRetained)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowViewChangedRetentionOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowViewChangedRetained)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowViewChangedInBoxes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
