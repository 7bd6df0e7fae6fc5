// Scroll layers never change a frame: a window that shows a scrolled page from its layer's
// tiles draws the same pixels as one that paints the page every frame.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/elements/div/div.h"
#include "framework/elements/text/text_element.h"
#include "framework/fast/retained_window_state.h"
#include "framework/layout/layout_engine.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/scene/layer_tile_refs.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/fast/layers/tile_cache.h"
#include "host/shell/testing/scoped_env.h"
#include "tools/element_render/testing/offscreen_window_renderer.h"
#include "tools/scene_render/testing/reference_picture.h"

namespace element_render {
namespace {

using scene_render::Picture;

const std::string scroll_references = std::string(ELEMENT_RENDER_TESTDATA) + "/scroll_layers/";
constexpr uint32_t kPageWidth = 240;
constexpr uint32_t kPageHeight = 200;
constexpr int kRows = 60;
constexpr float kRowHeight = 28;
constexpr float kRowGap = 4;

brix::Edges<std::optional<brix::DefiniteLength>> padding(float pixels) {
  return brix::Edges<std::optional<brix::DefiniteLength>>::all(brix::DefiniteLength::pixels(pixels));
}

brix::Background fill(brix::Hsla color) {
  brix::Background background;
  background.solid = color;
  return background;
}

// A row's chevron, a path: a layer draws its paths live over its tiles.
void paint_chevron(brix::Bounds<brix::Pixels> bounds, const brix::Style&, brix::ElementWindow& window, brix::App&) {
  const float x = bounds.origin.x.value + 182, y = bounds.origin.y.value + 8;
  brix::VectorPathBuilder builder;
  builder.move_to({x, y}).line_to({x + 8, y + 6}).line_to({x, y + 12}).close();
  brix::drawing_window(window, "a chevron").paint_path(std::move(builder).build().value(), {0.6f, 0.3f, 0.35f, 1});
}

// The page's list: a column of rows that scrolls on its vertical axis.
brix::Div scrolling_list() {
  brix::Div list = brix::div().id("list");
  list.style().display = brix::Display::Flex;
  list.style().flex_direction = brix::FlexDirection::Column;
  list.style().gap = {brix::DefiniteLength::pixels(kRowGap), brix::DefiniteLength::pixels(kRowGap)};
  list.style().overflow = {brix::Overflow::Hidden, brix::Overflow::Scroll};
  list.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
  list.style().background = fill({0, 0, 1, 1});
  list.style().text.font_size = brix::AbsoluteLength::pixels(12);
  return list;
}

// The window-high panel around the list.
brix::Div page_around(brix::Div list) {
  brix::Div page = brix::div();
  page.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
  page.style().padding = padding(10);
  page.style().background = fill({0.6f, 0.1f, 0.92f, 1});
  page.children().push_back(brix::AnyElement(std::move(list)));
  return page;
}

// A rounded row of the list, coloured after its place.
brix::Div row_box(brix::Div row, int index) {
  row.style().flex_shrink = 0;
  row.style().size = {brix::Length::pixels(200), brix::Length::pixels(kRowHeight)};
  row.style().padding = padding(6);
  row.style().background = fill({static_cast<float>(index % 12) / 12.0f, 0.6f, 0.85f, 1});
  row.style().corner_radii = brix::Corners<std::optional<brix::AbsoluteLength>>::all(brix::AbsoluteLength::pixels(6));
  return row;
}

// A settings-like page: a window-high panel whose list of rounded, bordered rows with labels
// (every third with a chevron) scrolls on its vertical axis. Solid colours only, so that content shown at any
// whole-pixel offset draws the same pixels (a gradient's dither follows a 4-pixel screen pattern).
struct ScrollPageView {
  brix::ScrollHandle handle;

  brix::Div render(brix::Window&, brix::Context<ScrollPageView>&) {
    brix::Div list = scrolling_list().track_scroll(handle);
    for (int i = 0; i < kRows; ++i) {
      brix::Div row = row_box(brix::div(), i);
      row.style().border_widths =
          brix::Edges<std::optional<brix::AbsoluteLength>>::all(brix::AbsoluteLength::pixels(1));
      row.style().border_color = brix::Hsla{0.6f, 0.2f, 0.6f, 1};
      row.children().push_back(brix::text(brix::SharedString(fmt::format("Setting {}", i + 1))));
      if (i % 3 == 0) row = std::move(row).paint_content(paint_chevron);
      list.children().push_back(brix::AnyElement(std::move(row)));
    }
    return page_around(std::move(list));
  }
};

// A row's own model: what it is called.
struct RowLabel {
  std::string text;
};

// A row of the page as a view of its own, shaded while the pointer is over it.
struct SettingRowView {
  brix::Entity<RowLabel> label;
  int index = 0;

  brix::Div render(brix::Window&, brix::Context<SettingRowView>& cx) {
    brix::StyleRefinement hovered;
    hovered.background = fill({0.58f, 0.7f, 0.8f, 1});
    brix::Div row = row_box(brix::div().id("row").hover(std::move(hovered)), index);
    row.children().push_back(brix::text(brix::SharedString(cx.app().read_entity(label).text)));
    return row;
  }
};

// The settings-like page again, its rows views: the wheel scrolls the list.
struct RowViewsPageView {
  std::vector<brix::Entity<RowLabel>> labels;
  std::vector<brix::Entity<SettingRowView>> rows;

  static RowViewsPageView make(brix::App& app) {
    RowViewsPageView page;
    for (int i = 0; i < kRows; ++i) {
      page.labels.push_back(app.new_entity<RowLabel>(
          [&](brix::Context<RowLabel>&) { return RowLabel{fmt::format("Setting {}", i + 1)}; }));
      page.rows.push_back(app.new_entity<SettingRowView>([&](brix::Context<SettingRowView>&) {
        return SettingRowView{page.labels.back(), i};
      }));
    }
    return page;
  }

  brix::Div render(brix::Window& window, brix::Context<RowViewsPageView>&) {
    brix::Div list = scrolling_list();
    for (const brix::Entity<SettingRowView>& row : rows) {
      list.children().push_back(brix::view_element(brix::AnyView::of(row), window));
    }
    return page_around(std::move(list));
  }
};

// What one frame of a page window showed, and what its retained layers and views did.
struct ScrollFrame {
  Picture picture;
  uint64_t layers_repainted = 0;
  uint64_t layers_emitted = 0;
  // The layer tiles the renderer's tile cache had to produce for the frame.
  std::vector<brix_windows::PlannedTile> produced;
  brix::RetainedDrawCounts views;
};

template <class Page>
class ScrollPageWindow {
 public:
  ScrollPageWindow(bool layers, const std::function<Page(brix::App&)>& make_page) {
    brix::AppMut app = test_.borrow();
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", "1");
    host::shell::testing::ScopedEnv layering("BRIX_SCROLL_LAYERS", layers ? "1" : "0");
    handle_ = app->open_window<Page>(
                     {},
                     [&](brix::Window& window, brix::App& app) {
                       window.paint_state().viewport_size = {brix::Pixels(kPageWidth), brix::Pixels(kPageHeight)};
                       page_ = app.new_entity<Page>([&](brix::Context<Page>&) { return make_page(app); });
                       return *page_;
                     })
                  .value();
  }

  // Moves the page's scroll handle, as code that scrolls without the wheel does.
  void scroll_to(float y) {
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView view, brix::Window&, brix::App& app) {
      app.read_entity(view.downcast<Page>().value()).handle.set_offset({brix::Pixels(0), brix::Pixels(-y)});
    }));
  }

  void input(const brix::PlatformInputEvent& event) {
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(
        handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) { window.dispatch_input(event, app); }));
  }

  // Runs `change` on the App with the page's entity.
  template <class F>
  void update(F&& change) {
    brix::AppMut app = test_.borrow();
    change(*app, *page_);
  }

  ScrollFrame draw() {
    brix::AppMut app = test_.borrow();
    ScrollFrame frame;
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.paint_state().viewport_size = {brix::Pixels(kPageWidth), brix::Pixels(kPageHeight)};
      const brix::LayoutCounters before = counted_.value_or(window.layout_engine_slot()->counters());
      brix::ArenaClearNeeded drawn = window.draw(app);
      const brix::Scene& scene = window.rendered_frame().scene;
      frame.picture = drawing_.present(scene);
      frame.produced = tiles_.plan(scene.layer_tiles, brix::collect_layer_tile_refs(scene.polychrome_sprites, true));
      drawn.clear(app.element_arena());
      const brix::LayoutCounters& after = window.layout_engine_slot()->counters();
      frame.layers_repainted = after.layers_repainted - before.layers_repainted;
      frame.layers_emitted = after.layers_emitted - before.layers_emitted;
      frame.views = window.retained().counts;
      counted_ = after;
    }));
    return frame;
  }

 private:
  testing::OffscreenWindowRenderer drawing_{kPageWidth, kPageHeight};
  brix::testing::TestApp test_{drawing_.platform(), brix::App::create(drawing_.platform())};
  brix::AnyWindowHandle handle_;
  std::optional<brix::Entity<Page>> page_;
  brix_windows::LayerTileCache tiles_;
  // The layer counters at the end of the last draw: an input that concerns a moved layer
  // draws the window at once, before it is dispatched, and that draw counts with the next.
  std::optional<brix::LayoutCounters> counted_;
};

struct ScrollStep {
  const char* name;
  float offset;
  // Whether the layered window shows the list from its layer in this frame, and whether it
  // paints the layer again for it.
  bool emitted;
  bool repainted;
  // Tile rows the tile cache produced for the frame.
  std::vector<int32_t> produced_rows;
};

std::vector<int32_t> rows_of(const std::vector<brix_windows::PlannedTile>& tiles) {
  std::vector<int32_t> rows;
  for (const brix_windows::PlannedTile& tile : tiles) rows.push_back(tile.y);
  return rows;
}

TEST(ScrollLayerFramesTest, AScrolledPageShowsTheSamePixelsFromItsLayer) {
  // The list becomes a layer once it scrolled in two frames in a row. Its recording reaches
  // up to two visible heights beyond what is shown: the frames scroll within it (the first
  // frame that shows the second row of tiles produces just that row), then past it, which
  // records again, then jump far, which shows the list without its layer until it scrolls on.
  const std::vector<ScrollStep> steps = {
      {"top", 0, false, false, {}},
      {"scrolled_40", 40, false, false, {}},
      {"scrolled_80", 80, true, true, {0}},
      {"scrolled_120", 120, true, false, {}},
      {"scrolled_200", 200, true, false, {}},
      {"scrolled_300", 300, true, false, {}},
      {"scrolled_390", 390, true, false, {1}},
      {"scrolled_520", 520, true, true, {1}},
      {"scrolled_1200", 1200, false, false, {}},
      {"scrolled_1240", 1240, false, false, {}},
      {"scrolled_1280", 1280, true, true, {2}},
      {"scrolled_1320", 1320, true, false, {}},
  };
  auto make_page = [](brix::App&) { return ScrollPageView{}; };
  ScrollPageWindow<ScrollPageView> layered(true, make_page);
  ScrollPageWindow<ScrollPageView> painted(false, make_page);
  for (const ScrollStep& step : steps) {
    layered.scroll_to(step.offset);
    painted.scroll_to(step.offset);
    ScrollFrame shown = layered.draw();
    ScrollFrame drawn = painted.draw();
    EXPECT_EQ(drawn.layers_emitted + drawn.layers_repainted, 0u) << step.name;
    EXPECT_EQ(shown.layers_emitted, step.emitted ? 1u : 0u) << step.name;
    EXPECT_EQ(shown.layers_repainted, step.repainted ? 1u : 0u) << step.name;
    EXPECT_EQ(rows_of(shown.produced), step.produced_rows) << step.name;
    ASSERT_EQ(shown.picture.pixels.size(), drawn.picture.pixels.size()) << step.name;
    EXPECT_EQ(scene_render::count_differing(shown.picture, drawn.picture, 0), 0u) << step.name;
    scene_render::expect_reference_picture(shown.picture, scroll_references + step.name + ".png",
                                           std::string("scroll_layers_") + step.name, 1);
  }
}

// Where the pointer is or what the user does before a frame of the row views' page.
struct PageInput {
  enum Kind { Rest, Wheel, Pointer, Relabel } kind;
  float x = 0, y = 0;  // the pointer, or the wheel's turn in y
};

struct RowViewsStep {
  const char* name;
  PageInput input;
  bool emitted;
  bool repainted;
  // How many row views the layered window took from its layer's recording, and how many
  // views it rendered.
  uint64_t reused;
  uint64_t rendered;
};

// Right of the rows, over the list: the wheel turns there with no row under the pointer.
constexpr float kBesideRowsX = 220;

TEST(ScrollLayerFramesTest, RowViewsComeBackFromTheLayerWhileTheWheelScrollsAndThePointerHovers) {
  // Each turn of the wheel tells the page, which renders and asks its rows again: while the
  // list's layer replays, every row view comes back from its recording unrendered. A row
  // under the pointer or relabelled is drawn afresh, in a new recording.
  const PageInput wheel{PageInput::Wheel, kBesideRowsX, -40};
  const std::vector<RowViewsStep> steps = {
      {"rows_top", {PageInput::Pointer, kBesideRowsX, 100}, false, false, 0, 1},
      {"rows_wheel_40", wheel, false, false, 0, 61},
      {"rows_wheel_80", wheel, true, true, 0, 61},
      {"rows_wheel_120", wheel, true, false, 60, 1},
      {"rows_wheel_160", wheel, true, false, 60, 1},
      // Nothing told: the page's node replays whole, the layer's tiles with it.
      {"rows_at_rest", {PageInput::Rest}, false, false, 0, 0},
      // The rows came back from the layer at layout, but it records again: they build anew.
      {"rows_relabel_setting_9", {PageInput::Relabel}, true, true, 59, 61},
      {"rows_wheel_200", wheel, true, false, 60, 1},
      {"rows_wheel_240", wheel, true, false, 60, 1},
      // The move concerns the moved layer: the window draws the row afresh before the move is
      // dispatched, and the frame after has nothing left to render.
      {"rows_hover_setting_10", {PageInput::Pointer, 100, 60}, true, true, 0, 0},
      {"rows_hover_setting_11", {PageInput::Pointer, 100, 100}, true, true, 58, 61},
      // Two costly repaints close together: the list goes without its layer for a while.
      {"rows_hover_none", {PageInput::Pointer, kBesideRowsX, 100}, false, false, 59, 61},
      {"rows_wheel_280", wheel, false, false, 0, 61},
      {"rows_wheel_320", wheel, false, false, 0, 61},
  };

  ScrollPageWindow<RowViewsPageView> layered(true, RowViewsPageView::make);
  ScrollPageWindow<RowViewsPageView> painted(false, RowViewsPageView::make);
  // The page as it first shows, in both windows.
  layered.draw();
  painted.draw();
  for (const RowViewsStep& step : steps) {
    for (auto* window : {&layered, &painted}) {
      switch (step.input.kind) {
        case PageInput::Rest:
          break;
        case PageInput::Wheel:
          window->input(brix::ScrollWheelEvent{{brix::Pixels(step.input.x), brix::Pixels(120)},
                                               brix::ScrollPixels{0, step.input.y},
                                               {},
                                               brix::TouchPhase::Moved});
          break;
        case PageInput::Pointer:
          window->input(brix::MouseMoveEvent{{brix::Pixels(step.input.x), brix::Pixels(step.input.y)}, {}, {}});
          break;
        case PageInput::Relabel:
          window->update([](brix::App& app, const brix::Entity<RowViewsPageView>& page) {
            brix::Entity<RowLabel> label = app.read_entity(page).labels[8];
            app.update_entity(label, [](RowLabel& row, brix::Context<RowLabel>& cx) {
              row.text = "Setting 9, renamed";
              cx.notify();
            });
          });
          break;
      }
    }
    ScrollFrame shown = layered.draw();
    ScrollFrame drawn = painted.draw();
    EXPECT_EQ(drawn.layers_emitted + drawn.layers_repainted + drawn.views.layer_views_reused, 0u) << step.name;
    EXPECT_EQ(shown.layers_emitted, step.emitted ? 1u : 0u) << step.name;
    EXPECT_EQ(shown.layers_repainted, step.repainted ? 1u : 0u) << step.name;
    EXPECT_EQ(shown.views.layer_views_reused, step.reused) << step.name;
    EXPECT_EQ(shown.views.views_rendered, step.rendered) << step.name;
    ASSERT_EQ(shown.picture.pixels.size(), drawn.picture.pixels.size()) << step.name;
    EXPECT_EQ(scene_render::count_differing(shown.picture, drawn.picture, 0), 0u) << step.name;
    scene_render::expect_reference_picture(shown.picture, scroll_references + step.name + ".png",
                                           std::string("scroll_layers_") + step.name, 1);
  }
}

}  // namespace
}  // namespace element_render
