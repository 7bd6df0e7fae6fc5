#include "framework/fast/layers/layer_view_reuse.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/fast/layers/layer_element_table.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/testing/retained_page_window.h"
#include "host/shell/testing/scoped_env.h"

namespace brix {
namespace {

using testing::RowModel;
using testing::RowView;

// Stands for a scrolling element whose layer records in every frame: its child prepaints
// inside a recording, which it keeps as its layer's last one.
struct RecordingBox {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  std::optional<AnyElement> child;

  std::optional<ElementId> id() const { return ElementId("recording"); }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App& app) {
    return {child->request_layout(window, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels>, std::monostate&,
                          ElementWindow& element_window, App& app) {
    auto& window = static_cast<Window&>(element_window);
    WindowLayers& layers = *window.retained().layers;
    LayerPaintRecord record;
    record.element_id = *id;
    layers.set_current(std::move(record));
    child->prepaint(window, app);
    std::optional<LayerPaintRecord> recorded = layers.take_current();
    RetainedLayer& layer = layers.map.ensure(*id, layers.ids, layers.frame);
    layer.recorded_paint.emplace();
    layer.recorded_paint->element_table = recorded->element_table;
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
             ElementWindow& window, App& app) {
    child->paint(window, app);
  }
};

struct RecordedPage {
  Entity<RowView> row;
  AnyElement render(Window& window, Context<RecordedPage>&) {
    return AnyElement(RecordingBox{view_element(AnyView::of(row), window)});
  }
};

// A window whose one row view is prepainted inside a layer recording, with scroll layers on or
// off.
struct RecordedWindow : testing::CountedTestWindow {
  std::optional<Entity<RowModel>> model;
  std::optional<Entity<RowView>> row;
  std::optional<Entity<RecordedPage>> page;

  explicit RecordedWindow(bool layers) {
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", "1");
    host::shell::testing::ScopedEnv scrolling("BRIX_SCROLL_LAYERS", layers ? "1" : "0");
    model = app->new_entity<RowModel>([](Context<RowModel>&) { return RowModel{Hsla{0.3f, 0.7f, 0.5f, 1}}; });
    row = app->new_entity<RowView>([&](Context<RowView>&) { return RowView{*model, 2, SharedString("Row")}; });
    handle = app->open_window<RecordedPage>(
                    {},
                    [&](Window&, App& app) {
                      page = app.new_entity<RecordedPage>([&](Context<RecordedPage>&) { return RecordedPage{*row}; });
                      return *page;
                    })
                 .value();
    // The first frame a window draws at its size keeps no layer: the next one it renders in
    // records one.
    draw_page_again();
  }

  // Tells the page it changed, so that it renders and asks its row again.
  RetainedDrawCounts draw_page_again() {
    app->notify(page->entity_id());
    return draw();
  }
  // How many views the layers' recordings hold.
  size_t recorded_views() {
    size_t views = 0;
    with_window([&](Window& window, App&) {
      window.retained().layers->map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
        if (layer.recorded_paint && layer.recorded_paint->element_table) {
          views += layer.recorded_paint->element_table->views.size();
        }
      });
    });
    return views;
  }
};

TEST(LayerViewReuseTest, AViewPrepaintedInsideARecordingEntersItsTableAndGetsNoNode) {
  RecordedWindow window(true);
  EXPECT_EQ(window.recorded_views(), 1u);
  window.with_window([](Window& window, App&) {
    EXPECT_EQ(window.rendered_frame().retained_tree.size(), 1u) << "the page's node alone";
  });
}

// The page renders in every case; whether its row is taken from the layer's recording
// depends on what changed.
TEST(LayerViewReuseTest, AnUnchangedViewIsTakenFromTheRecordingAndAChangedOneRenders) {
  struct Case {
    const char* name;
    bool layers;
    void (*change)(RecordedWindow&);
    uint64_t reused;
  };
  const Case cases[] = {
      {"nothing changed", true, [](RecordedWindow&) {}, 1},
      {"the row told of a change", true, [](RecordedWindow& w) { w.app->notify(w.row->entity_id()); }, 0},
      {"the row's model changed", true,
       [](RecordedWindow& w) { testing::change_row(*w.app, *w.model, [](RowModel& row) { row.shown = false; }); }, 0},
      {"scroll layers off", false, [](RecordedWindow&) {}, 0},
  };
  for (const Case& c : cases) {
    RecordedWindow window(c.layers);
    c.change(window);
    RetainedDrawCounts counts = window.draw_page_again();
    EXPECT_EQ(counts.layer_views_reused, c.reused) << c.name;
    // A view taken from the layer builds again when the layer records again, as it does here.
    EXPECT_EQ(counts.views_rendered, 2u) << c.name;
    EXPECT_EQ(window.recorded_views(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace brix
