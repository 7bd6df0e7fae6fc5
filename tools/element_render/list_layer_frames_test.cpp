// List layers never change a frame: a window that shows a long list from its layer's kept
// items draws the same pixels as one that builds and paints every item every frame.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/elements/div/div.h"
#include "framework/elements/list/list.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/layout/layout_engine.h"
#include "framework/platform/test_dispatcher.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "host/shell/testing/scoped_env.h"
#include "tools/element_render/testing/offscreen_window_renderer.h"
#include "tools/scene_render/testing/reference_picture.h"

namespace element_render {
namespace {

using scene_render::Picture;

const std::string list_references = std::string(ELEMENT_RENDER_TESTDATA) + "/list_layers/";
constexpr uint32_t kListWidth = 200;
constexpr uint32_t kListHeight = 180;
constexpr uint64_t kItems = 10'000;
constexpr uint64_t kMeasuredItems = 300;

brix::Background solid(brix::Hsla color) {
  brix::Background background;
  background.solid = color;
  return background;
}

// A band's height follows its label; in a narrower list every third band wraps its content
// onto a second line, as a text would.
float band_height(uint64_t label, float list_width) {
  float height = 18 + static_cast<float>(label % 3) * 7;
  return list_width < static_cast<float>(kListWidth) && label % 3 == 0 ? 2 * height : height;
}

// An item: a band whose colour follows its label, darker under the pointer.
brix::AnyElement list_item(uint64_t label, float height) {
  brix::StyleRefinement hovered;
  hovered.background = solid({0.6f, 0.8f, 0.3f, 1});
  brix::Div band = brix::div()
                       .id(brix::ElementId::named_integer(brix::SharedString::from_static("band"), label))
                       .hover(std::move(hovered));
  band.style().size = {brix::Length::fraction(1), brix::Length::pixels(height)};
  band.style().background = solid({static_cast<float>(label % 12) / 12.0f, 0.6f, 0.8f, 1});
  band.style().border_widths = brix::Edges<std::optional<brix::AbsoluteLength>>::all(brix::AbsoluteLength::pixels(1));
  band.style().border_color = brix::Hsla{0, 0, 0.3f, 1};
  return brix::AnyElement(std::move(band));
}

// A window-high list of bands; items can be inserted and removed, and the list narrowed.
struct ListPageView {
  brix::ListState state;
  std::shared_ptr<std::vector<uint64_t>> labels = std::make_shared<std::vector<uint64_t>>();
  float list_width = static_cast<float>(kListWidth);
  // Building a band takes this long on the App's clock.
  std::shared_ptr<brix::TestDispatcher> clock;
  brix::Duration build_time;

  explicit ListPageView(uint64_t items = kItems) : state(items, brix::ListGravity::Top, 0) {
    for (uint64_t i = 0; i < items; ++i) labels->push_back(i);
  }

  brix::Div render(brix::Window&, brix::Context<ListPageView>&) {
    brix::Div page = brix::div();
    page.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
    page.style().background = solid({0.1f, 0.1f, 0.95f, 1});
    brix::List items = brix::list(state, [labels = labels, width = list_width, clock = clock, time = build_time](
                                             uint64_t index, brix::ElementWindow&, brix::App&) {
      if (clock) clock->advance_clock(time);
      uint64_t label = (*labels)[index];
      return list_item(label, band_height(label, width));
    });
    items.style().size = {brix::Length::pixels(list_width), brix::Length::fraction(1)};
    page.children().push_back(brix::AnyElement(std::move(items)));
    return page;
  }
};

// What one frame of a list window showed, and what its retained path did.
struct ListFrame {
  Picture picture;
  brix::RetainedDrawCounts views;
  uint64_t layers_emitted = 0;
  uint64_t layers_repainted = 0;
  uint64_t items_painted = 0;
  uint64_t items_kept = 0;
  size_t most_entry_layout_nodes = 0;  // over the list layer's entries after the frame
};

class ListPageWindow {
 public:
  // `measuring`: a shorter list that measures every band, each taking a millisecond to build.
  ListPageWindow(bool retention, bool layers, bool measuring = false) {
    brix::AppMut app = test_.borrow();
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", retention ? "1" : "0");
    host::shell::testing::ScopedEnv layering("BRIX_SCROLL_LAYERS", layers ? "1" : "0");
    handle_ = app->open_window<ListPageView>(
                     {},
                     [&](brix::Window& window, brix::App& app) {
                       window.paint_state().viewport_size = {brix::Pixels(kListWidth), brix::Pixels(kListHeight)};
                       return app.new_entity<ListPageView>([&](brix::Context<ListPageView>&) {
                         if (!measuring) return ListPageView{};
                         ListPageView page(kMeasuredItems);
                         page.state.enable_measure_all();
                         page.clock = drawing_.platform()->dispatcher();
                         page.build_time = brix::Duration(0, 1'000'000);
                         return page;
                       });
                     })
                  .value();
  }

  template <class F>
  void change(F&& f) {
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView view, brix::Window&, brix::App& app) {
      app.update_entity(view.downcast<ListPageView>().value(),
                        [&](ListPageView& page, brix::Context<ListPageView>& cx) {
                          f(page);
                          cx.notify();
                        });
    }));
  }

  void move_pointer(brix::Point<brix::Pixels> to) {
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.dispatch_input(brix::MouseMoveEvent{to, std::nullopt, {}}, app);
    }));
  }

  ListFrame draw() {
    brix::AppMut app = test_.borrow();
    ListFrame frame;
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.paint_state().viewport_size = {brix::Pixels(kListWidth), brix::Pixels(kListHeight)};
      const brix::LayoutCounters before = window.layout_engine_slot()->counters();
      brix::ArenaClearNeeded drawn = window.draw(app);
      frame.picture = drawing_.present(window.rendered_frame().scene);
      drawn.clear(app.element_arena());
      const brix::LayoutCounters& after = window.layout_engine_slot()->counters();
      frame.views = window.retained().counts;
      frame.layers_emitted = after.layers_emitted - before.layers_emitted;
      frame.layers_repainted = after.layers_repainted - before.layers_repainted;
      frame.items_painted = after.list_items_painted - before.list_items_painted;
      frame.items_kept = after.list_items_kept - before.list_items_kept;
      window.retained().layers->map.for_each([&](const brix::GlobalElementId&, brix::RetainedLayer& layer) {
        for (const auto& [key, entry] : layer.items) {
          frame.most_entry_layout_nodes = std::max(frame.most_entry_layout_nodes, entry.layout_node_ids.size());
        }
      });
    }));
    return frame;
  }

 private:
  testing::OffscreenWindowRenderer drawing_{kListWidth, kListHeight};
  brix::testing::TestApp test_{drawing_.platform(), brix::App::create(drawing_.platform())};
  brix::AnyWindowHandle handle_;
};

void scroll_by(ListPageView& page, float distance) { page.state.scroll_by_pixels(distance); }

void insert_items(ListPageView& page, uint64_t at, uint64_t count) {
  std::vector<uint64_t>& labels = *page.labels;
  for (uint64_t i = 0; i < count; ++i) labels.insert(labels.begin() + static_cast<ptrdiff_t>(at), 20'000 + at + i);
  page.state.splice_items(at, at, count);
}

void remove_items(ListPageView& page, uint64_t at, uint64_t count) {
  std::vector<uint64_t>& labels = *page.labels;
  labels.erase(labels.begin() + static_cast<ptrdiff_t>(at), labels.begin() + static_cast<ptrdiff_t>(at + count));
  page.state.splice_items(at, at + count, 0);
}

// One frame of the sequence: what changes before it, and what the layered window does in it.
struct ListStep {
  const char* name;
  void (*apply)(ListPageWindow&);
  bool emitted;    // the list shows from its layer
  bool repainted;  // its entries are rebuilt, not updated
  uint64_t items_painted;
  uint64_t items_kept;
  uint64_t views_rendered;
};

void scroll_step(ListPageWindow& w, float distance) {
  w.change([&](ListPageView& p) { scroll_by(p, distance); });
}

// The list becomes a layer once it scrolled in two frames in a row; from then on the items
// prepared past the view on one frame are kept on the next, and only what the layout lays
// out (the visible items) and what newly comes within reach is painted. A change of the items
// rebuilds the entries; an idle frame replays the whole view; a jump of more than a viewport
// shows the list without its layer for a while.
std::vector<ListStep> list_steps() {
  return {
      {"top", [](ListPageWindow&) {}, false, false, 0, 0, 0},
      {"scrolled_30", [](ListPageWindow& w) { scroll_step(w, 30); }, false, false, 0, 0, 1},
      {"scrolled_70", [](ListPageWindow& w) { scroll_step(w, 40); }, true, true, 24, 0, 1},
      {"scrolled_110", [](ListPageWindow& w) { scroll_step(w, 40); }, true, false, 11, 16, 1},
      {"scrolled_250", [](ListPageWindow& w) { scroll_step(w, 140); }, true, false, 13, 19, 1},
      {"inserted_above", [](ListPageWindow& w) { w.change([](ListPageView& p) { insert_items(p, 2, 3); }); }, true,
       true, 8, 0, 1},
      {"inserted_in_view", [](ListPageWindow& w) { w.change([](ListPageView& p) { insert_items(p, 14, 2); }); }, true,
       true, 7, 0, 1},
      {"removed_in_view", [](ListPageWindow& w) { w.change([](ListPageView& p) { remove_items(p, 12, 3); }); }, true,
       true, 8, 0, 1},
      {"hovered",
       [](ListPageWindow& w) {
         w.move_pointer({brix::Pixels(60), brix::Pixels(50)});
       },
       true, false, 13, 0, 1},
      {"hover_moved",
       [](ListPageWindow& w) {
         w.move_pointer({brix::Pixels(60), brix::Pixels(120)});
       },
       true, false, 13, 5, 1},
      {"idle", [](ListPageWindow&) {}, false, false, 0, 0, 0},
      // The idle frame copied the list's view whole, so the entries' recorded outputs no
      // longer lie where they point: the list records afresh instead of replaying them.
      {"scrolled_after_idle", [](ListPageWindow& w) { scroll_step(w, 20); }, true, true, 8, 0, 1},
      {"scrolled_far", [](ListPageWindow& w) { scroll_step(w, 150'000); }, false, false, 0, 0, 1},
      {"scrolled_far_on", [](ListPageWindow& w) { scroll_step(w, 23); }, false, false, 0, 0, 1},
      {"scrolled_far_again", [](ListPageWindow& w) { scroll_step(w, 31); }, false, false, 0, 0, 1},
  };
}

TEST(ListLayerFramesTest, AScrolledListShowsTheSamePixelsFromItsLayer) {
  ListPageWindow layered(true, true);
  ListPageWindow painted(false, false);
  for (const ListStep& step : list_steps()) {
    step.apply(layered);
    step.apply(painted);
    ListFrame shown = layered.draw();
    ListFrame drawn = painted.draw();
    EXPECT_EQ(shown.layers_emitted, step.emitted ? 1u : 0u) << step.name;
    EXPECT_EQ(shown.layers_repainted, step.repainted ? 1u : 0u) << step.name;
    EXPECT_EQ(shown.items_painted, step.items_painted) << step.name;
    EXPECT_EQ(shown.items_kept, step.items_kept) << step.name;
    EXPECT_EQ(shown.views.views_rendered, step.views_rendered) << step.name;
    // An item is one band: an entry that holds more layout nodes took its neighbours'.
    EXPECT_LE(shown.most_entry_layout_nodes, 1u) << step.name;
    EXPECT_EQ(drawn.layers_emitted + drawn.layers_repainted + drawn.items_painted, 0u) << step.name;
    ASSERT_EQ(shown.picture.pixels.size(), drawn.picture.pixels.size()) << step.name;
    EXPECT_EQ(scene_render::count_differing(shown.picture, drawn.picture, 0), 0u) << step.name;
    scene_render::expect_reference_picture(shown.picture, list_references + step.name + ".png",
                                           std::string("list_layers_") + step.name, 0);
  }
}

// After a width change a list that measures every band keeps the old sizes as hints, scaled by
// how the bands in view changed on average, and measures the bands again a few per frame:
// meanwhile a scroll by pixels crosses hints that are off. The frames drawn from the layer
// show the same as those painted directly.
TEST(ListLayerFramesTest, AListMeasuringAgainAfterAWidthChangeShowsTheSamePixelsFromItsLayer) {
  ListPageWindow layered(true, true, true);
  ListPageWindow painted(false, false, true);
  const std::vector<std::pair<const char*, void (*)(ListPageView&)>> steps{
      {"measure_scrolled_40", [](ListPageView& p) { scroll_by(p, 40); }},
      {"measure_scrolled_80", [](ListPageView& p) { scroll_by(p, 40); }},
      {"measure_narrowed", [](ListPageView& p) { p.list_width = 160; }},
      {"measure_again_1", [](ListPageView& p) { scroll_by(p, 60); }},
      {"measure_again_2", [](ListPageView& p) { scroll_by(p, 60); }},
      {"measure_again_far", [](ListPageView& p) { scroll_by(p, 400); }},
  };
  for (const auto& [name, apply] : steps) {
    layered.change(apply);
    painted.change(apply);
    ListFrame shown = layered.draw();
    ListFrame drawn = painted.draw();
    ASSERT_EQ(shown.picture.pixels.size(), drawn.picture.pixels.size()) << name;
    EXPECT_EQ(scene_render::count_differing(shown.picture, drawn.picture, 0), 0u) << name;
    scene_render::expect_reference_picture(shown.picture, list_references + name + ".png",
                                           std::string("list_layers_") + name, 0);
  }
  layered.change([](ListPageView& p) { EXPECT_TRUE(p.state.cell().borrow()->remeasure_active) << "still measuring"; });
}

}  // namespace
}  // namespace element_render
