// Retained views never change a frame: a window that replays what did not change draws the
// same pixels as one that renders every view every frame.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/layout/layout_engine.h"
#include "framework/testing/retained_tree_views.h"
#include "framework/testing/test_app.h"
#include "host/shell/testing/scoped_env.h"
#include "tools/element_render/testing/offscreen_window_renderer.h"
#include "tools/scene_render/testing/reference_picture.h"

namespace element_render {
namespace {

using scene_render::Picture;

const std::string retained_references = std::string(ELEMENT_RENDER_TESTDATA) + "/retained/";
constexpr uint32_t kWidth = 220;
constexpr uint32_t kHeight = 200;

// How a page window is set up beyond its retention switch.
struct PageSetup {
  // Its sections and rows are laid out as boxes.
  bool cached = false;
  // An assistive tool listens from the first draw after the opening one on, and the rows
  // count the actions it asks of them.
  bool listened = false;
  // The sections lie in a panel of this height that scrolls them.
  std::optional<float> scrolled_height = std::nullopt;
  // Scrolling elements may be shown from retained layers.
  bool layers = true;
};

// What the retained layers of a window did in its last frame.
struct LayerWork {
  uint64_t emitted = 0;
  uint64_t repainted = 0;
};

// A page of 3 sections of 4 rows in a window of its own, drawn through a renderer that
// presents into memory.
class PageWindow {
 public:
  explicit PageWindow(bool retention, PageSetup setup = {}) {
    brix::AppMut app = test_.borrow();
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", retention ? "1" : "0");
    host::shell::testing::ScopedEnv layering("BRIX_SCROLL_LAYERS", setup.layers ? "1" : "0");
    if (setup.scrolled_height) {
      handle_ =
          app->open_window<brix::testing::ScrolledPageView>(
                 {},
                 [&](brix::Window& window, brix::App& app) {
                   window.paint_state().viewport_size = {brix::Pixels(kWidth), brix::Pixels(kHeight)};
                   return brix::testing::make_scrolled_page(app, 3, 4, 6, models_, scroll_, *setup.scrolled_height);
                 })
              .value();
    } else {
      handle_ = app->open_window<brix::testing::PageView>(
                       {},
                       [&](brix::Window& window, brix::App& app) {
                         window.paint_state().viewport_size = {brix::Pixels(kWidth), brix::Pixels(kHeight)};
                         return brix::testing::make_page(
                             app, 3, 4, 6, models_,
                             setup.cached ? brix::testing::Boxes::SectionsAndRows : brix::testing::Boxes::None);
                       })
                    .value();
    }
    if (!setup.listened) return;
    for (const auto& section : models_.views) {
      for (const brix::Entity<brix::testing::RowView>& row : section) {
        app->update_entity(row, [&](brix::testing::RowView& view, brix::Context<brix::testing::RowView>&) {
          view.actions = &actions_;
        });
      }
    }
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App&) {
      window.accessibility().requested()->store(true);
    }));
  }

  // The tree the last draw built for assistive tools.
  host::a11y::TreeUpdate tree() {
    brix::AppMut app = test_.borrow();
    host::a11y::TreeUpdate update;
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App&) {
      if (const auto& last = window.accessibility().last_update()) update = last->update;
    }));
    return update;
  }

  // A tool clicks the node of that name: answers how many clicks the
  // rows heard so far.
  int click_for_tool(const std::string& name) {
    std::optional<brix::A11yNodeId> node;
    for (const auto& [id, each] : tree().nodes) {
      if (each.name == name) node = id;
    }
    EXPECT_TRUE(node) << name;
    if (!node) return actions_;
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.perform_a11y_action({host::a11y::Action::click, *node}, app);
    }));
    return actions_;
  }

  // Draws a frame; answers its picture and what the retained path counted in it.
  std::pair<Picture, brix::RetainedDrawCounts> draw() {
    brix::AppMut app = test_.borrow();
    brix::RetainedDrawCounts counts;
    Picture picture;
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.paint_state().viewport_size = {brix::Pixels(kWidth), brix::Pixels(kHeight)};
      const brix::LayoutCounters before = window.layout_engine_slot()->counters();
      brix::ArenaClearNeeded drawn = window.draw(app);
      picture = drawing_.present(window.rendered_frame().scene);
      drawn.clear(app.element_arena());
      counts = window.retained().counts;
      const brix::LayoutCounters& after = window.layout_engine_slot()->counters();
      layer_work_ = {after.layers_emitted - before.layers_emitted, after.layers_repainted - before.layers_repainted};
    }));
    return {picture, counts};
  }

  LayerWork last_layer_work() const { return layer_work_; }

  // Scrolls the panel of a scrolled page down to `y`.
  void scroll_to(float y) {
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window&, brix::App&) {
      scroll_.set_offset({brix::Pixels(0), brix::Pixels(-y)});
    }));
  }

  template <class F>
  void change_row(size_t section, size_t row, F&& change) {
    brix::AppMut app = test_.borrow();
    brix::testing::change_row(*app, models_.rows[section][row], change);
  }

  template <class F>
  void change_row_view(size_t section, size_t row, F&& change) {
    brix::AppMut app = test_.borrow();
    brix::testing::change_row_view(*app, models_.views[section][row], change);
  }

  void move_pointer(brix::Point<brix::Pixels> to) {
    brix::AppMut app = test_.borrow();
    EXPECT_TRUE(app->update_window(handle_.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.dispatch_input(brix::MouseMoveEvent{to, std::nullopt, {}}, app);
    }));
  }

 private:
  testing::OffscreenWindowRenderer drawing_{kWidth, kHeight};
  brix::testing::TestApp test_{drawing_.platform(), brix::App::create(drawing_.platform())};
  brix::testing::PageModels models_;
  brix::AnyWindowHandle handle_;
  brix::ScrollHandle scroll_;
  LayerWork layer_work_;
  int actions_ = 0;
};

// The frames of the sequence, each a step taken in both windows before the frame is drawn,
// and how many views the retaining window renders, how many kept nodes it replays whole and
// how many it keeps while views inside them build again.
struct Step {
  const char* name;
  void (*apply)(PageWindow&);
  uint64_t rendered;
  uint64_t replayed;
  uint64_t spliced;
};

// A row view told of a change (by itself, or by the hover listener of its swatch) renders
// alone: the page and its section keep their nodes, and the row's new output is spliced into
// them between the copies of the rest.
constexpr uint64_t kOneRowRendered = 1;
constexpr uint64_t kOneRowSpliced = 2;
// A change of a row's model, which no view hears of, renders that row, its section and the
// page, which read it; the page replays the other two sections and the section its three
// other rows.
constexpr uint64_t kModelRendered = 3;
constexpr uint64_t kModelReplayed = 2 + 3;

// Takes the step in both windows and draws: the retaining one counts what the step expects
// and draws what the rendering one draws, which is the step's reference picture.
void draw_step(const Step& step, PageWindow& retaining, PageWindow& rendering, bool cached = false) {
  step.apply(retaining);
  step.apply(rendering);
  auto [kept, retained] = retaining.draw();
  auto [drawn, every] = rendering.draw();
  EXPECT_EQ(every.nodes_replayed, 0u) << step.name;
  EXPECT_EQ(retained.views_rendered, step.rendered) << step.name;
  EXPECT_EQ(retained.nodes_replayed, step.replayed) << step.name;
  EXPECT_EQ(retained.nodes_spliced, step.spliced) << step.name;
  EXPECT_EQ(every.nodes_spliced, 0u) << step.name;
  ASSERT_EQ(kept.pixels.size(), drawn.pixels.size()) << step.name;
  EXPECT_EQ(scene_render::count_differing(kept, drawn, 0), 0u) << step.name;
  scene_render::expect_reference_picture(kept, retained_references + step.name + ".png",
                                         std::string(cached ? "retained_cached_" : "retained_") + step.name, 1);
}

// Draws each step in a retaining window and in one that renders every view every frame (and
// lays none out as a box): the pictures are the same, and the same as the references.
void expect_same_frames(const std::vector<Step>& steps, bool cached) {
  PageWindow retaining(true, {.cached = cached});
  PageWindow rendering(false);
  for (const Step& step : steps) draw_step(step, retaining, rendering, cached);
}

// The steps that change no view's height, which views laid out as boxes of their size draw
// alike. A row view told of a change renders alone whether it is laid out as a box or not:
// its section and the page keep their nodes, at request_layout or, for a box, at prepaint.
std::vector<Step> steps_within_boxes() {
  return {
      // The window drew its first frame as it opened.
      {"opened", [](PageWindow&) {}, 0, 1, 0},
      {"row_recoloured",
       [](PageWindow& w) {
         w.change_row(1, 2, [](brix::testing::RowModel& row) { row.color = {0.95f, 0.9f, 0.45f, 1}; });
       },
       kModelRendered, kModelReplayed, 0},
      // Onto the first row's swatch of the second section.
      {"hovered",
       [](PageWindow& w) {
         w.move_pointer({brix::Pixels(5), brix::Pixels(70)});
       },
       kOneRowRendered, 0, kOneRowSpliced},
      {"hover_left",
       [](PageWindow& w) {
         w.move_pointer({brix::Pixels(150), brix::Pixels(190)});
       },
       kOneRowRendered, 0, kOneRowSpliced},
      {"row_removed",
       [](PageWindow& w) { w.change_row(0, 1, [](brix::testing::RowModel& row) { row.shown = false; }); },
       kModelRendered, kModelReplayed, 0},
      {"row_back", [](PageWindow& w) { w.change_row(0, 1, [](brix::testing::RowModel& row) { row.shown = true; }); },
       kModelRendered, kModelReplayed, 0},
      {"row_relabelled",
       [](PageWindow& w) { w.change_row_view(1, 3, [](brix::testing::RowView& row) { row.label = "Renamed"; }); },
       kOneRowRendered, 0, kOneRowSpliced},
      // More cells lay the row out anew inside its unchanged box.
      {"row_grown", [](PageWindow& w) { w.change_row_view(0, 0, [](brix::testing::RowView& row) { row.cells = 9; }); },
       kOneRowRendered, 0, kOneRowSpliced},
      // Two rows of two sections: both splice into the page.
      {"two_rows_relabelled",
       [](PageWindow& w) {
         w.change_row_view(0, 2, [](brix::testing::RowView& row) { row.label = "First"; });
         w.change_row_view(2, 1, [](brix::testing::RowView& row) { row.label = "Second"; });
       },
       2, 0, 3},
  };
}

// Every step of the page: those within boxes, then a taller row that moves what lies below
// it. Both splices are given up after layout, the page and the row's section render again,
// and so does every view that moved (two rows of its section, the last section and its four
// rows); the first section and the first row replay, and the taller row, built by the page's
// splice, is rendered once.
std::vector<Step> page_steps() {
  std::vector<Step> steps = steps_within_boxes();
  steps.push_back({"row_taller",
                   [](PageWindow& w) { w.change_row_view(1, 1, [](brix::testing::RowView& row) { row.tall = true; }); },
                   1 + 2 + 2 + 5, 2, 0});
  steps.push_back({"idle", [](PageWindow&) {}, 0, 1, 0});
  return steps;
}

TEST(RetainedFrames, AWindowThatReplaysViewsDrawsWhatOneRenderingEveryViewDraws) {
  expect_same_frames(page_steps(), false);
}

// Sections and rows laid out as boxes render only at prepaint, inside their boxes; a box
// whose view did not change replays whole there.
TEST(RetainedFrames, ViewsLaidOutAsBoxesDrawWhatViewsRenderedEveryFrameDraw) {
  std::vector<Step> steps = steps_within_boxes();
  steps.push_back({"two_rows_idle", [](PageWindow&) {}, 0, 1, 0});
  expect_same_frames(steps, true);
}

// A badge drawn after the tree (a deferred draw) from a row of the second section, over the
// row below it. Its record is copied with every reuse of the views around it and replayed
// from its ranges, and drawn anew when its row renders.
TEST(RetainedFrames, ADrawDeferredInANestedViewSurvivesReusesAndSplices) {
  std::vector<Step> steps = {
      {"badge_shown",
       [](PageWindow& w) { w.change_row_view(1, 0, [](brix::testing::RowView& row) { row.badge = true; }); },
       kOneRowRendered, 0, kOneRowSpliced},
      // The page replays whole, the badge's record with it.
      {"badge_idle", [](PageWindow&) {}, 0, 1, 0},
      // A row beside the badged one: the section cannot keep its node around the badge, so
      // it renders, and the badged row inside it replays whole.
      {"badge_beside_relabelled",
       [](PageWindow& w) { w.change_row_view(1, 2, [](brix::testing::RowView& row) { row.label = "Beside"; }); }, 2, 3,
       1},
      // The page renders for a model of the last section; the badged row's section replays.
      {"badge_section_kept",
       [](PageWindow& w) {
         w.change_row(2, 1, [](brix::testing::RowModel& row) { row.color = {0.3f, 0.8f, 0.4f, 1}; });
       },
       kModelRendered, kModelReplayed, 0},
      {"badge_row_relabelled",
       [](PageWindow& w) { w.change_row_view(1, 0, [](brix::testing::RowView& row) { row.label = "Badged"; }); },
       kOneRowRendered, 0, kOneRowSpliced},
      {"badge_idle_again", [](PageWindow&) {}, 0, 1, 0},
      {"badge_hidden",
       [](PageWindow& w) { w.change_row_view(1, 0, [](brix::testing::RowView& row) { row.badge = false; }); },
       kOneRowRendered, 0, kOneRowSpliced},
  };
  expect_same_frames(steps, false);
}

// Assistive tools see no difference either: replayed and spliced views put back the
// accessibility nodes and actions they built, and the frames stay the same pixels.
TEST(RetainedFrames, AReplayingWindowGivesAssistiveToolsWhatOneRenderingEveryViewGives) {
  PageWindow retaining(true, {.listened = true});
  PageWindow rendering(false, {.listened = true});
  // The first frame a tool listens to has no tree before it to take nodes from.
  EXPECT_EQ(retaining.draw().second.nodes_replayed, 0u);
  rendering.draw();
  for (const Step& step : page_steps()) {
    draw_step(step, retaining, rendering);
    host::a11y::TreeUpdate kept = retaining.tree();
    host::a11y::TreeUpdate built = rendering.tree();
    EXPECT_GE(kept.nodes.size(), 12u) << step.name << ": the window and its shown swatches";
    EXPECT_EQ(kept.nodes, built.nodes) << step.name;
    EXPECT_EQ(kept.focus, built.focus) << step.name;
  }
  EXPECT_EQ(retaining.click_for_tool("Row 2"), 1) << "the replayed row kept its action";
  EXPECT_EQ(rendering.click_for_tool("Row 2"), 1);
}

// The frames of a page whose sections lie in a panel that scrolls them, and what the panel's
// layer does in each in the window that keeps layers: shows its recording (emitted), and
// whether it painted its content again for that.
struct LayeredStep {
  std::string name;
  std::function<void(PageWindow&)> apply;
  bool emitted;
  bool repainted;
};

constexpr float kPanelHeight = 120;
// Where the panel stands while the page's views and models change.
constexpr float kChangesOffset = 30;

// The panel opens, scrolls in two frames in a row, which makes it a layer, and comes to rest
// where the changes happen.
std::vector<LayeredStep> panel_made_a_layer() {
  return {
      {"opened", [](PageWindow&) {}, false, false},
      {"scrolled_10", [](PageWindow& w) { w.scroll_to(10); }, false, false},
      {"scrolled_20", [](PageWindow& w) { w.scroll_to(20); }, true, true},
      {"scrolled_30", [](PageWindow& w) { w.scroll_to(kChangesOffset); }, true, false},
  };
}

// The page's sequence in the panel: it becomes a layer once it scrolled in two frames in a
// row; then each change of a view or model inside it paints the layer again, and two scrolls
// show that recording at other offsets, so that the layer never repaints often enough to be
// dropped as busy. A window that keeps no layers draws the same pixels in every frame; a
// stale recording shown would differ.
std::vector<LayeredStep> layered_page_steps() {
  using brix::testing::RowModel;
  using brix::testing::RowView;
  std::vector<LayeredStep> steps = panel_made_a_layer();
  const std::vector<std::pair<std::string, std::function<void(PageWindow&)>>> changes = {
      {"row_recoloured",
       [](PageWindow& w) { w.change_row(1, 2, [](RowModel& row) {
                             row.color = {0.95f, 0.9f, 0.45f, 1};
                           }); }},
      // Onto the first row's swatch of the second section, 30 pixels up the panel; it stays
      // under the pointer in the scrolls that follow.
      {"hovered",
       [](PageWindow& w) {
         w.move_pointer({brix::Pixels(5), brix::Pixels(40)});
       }},
      {"hover_left",
       [](PageWindow& w) {
         w.move_pointer({brix::Pixels(150), brix::Pixels(190)});
       }},
      {"row_removed", [](PageWindow& w) { w.change_row(1, 1, [](RowModel& row) { row.shown = false; }); }},
      {"row_back", [](PageWindow& w) { w.change_row(1, 1, [](RowModel& row) { row.shown = true; }); }},
      {"row_relabelled", [](PageWindow& w) { w.change_row_view(1, 3, [](RowView& row) { row.label = "Renamed"; }); }},
      {"row_grown", [](PageWindow& w) { w.change_row_view(0, 0, [](RowView& row) { row.cells = 9; }); }},
      {"two_rows_relabelled",
       [](PageWindow& w) {
         w.change_row_view(0, 2, [](RowView& row) { row.label = "First"; });
         w.change_row_view(2, 1, [](RowView& row) { row.label = "Second"; });
       }},
      {"row_taller", [](PageWindow& w) { w.change_row_view(1, 1, [](RowView& row) { row.tall = true; }); }},
  };
  for (const auto& [name, change] : changes) {
    steps.push_back({name, change, true, true});
    steps.push_back({name + "_scrolled_34", [](PageWindow& w) { w.scroll_to(kChangesOffset + 4); }, true, false});
    steps.push_back({name + "_scrolled_30", [](PageWindow& w) { w.scroll_to(kChangesOffset); }, true, false});
  }
  steps.push_back({"idle", [](PageWindow&) {}, true, false});
  return steps;
}

// Draws each step in a window that keeps layers and in one that does not: the same pixels,
// the same as the references, and the layer work each step expects.
void expect_same_layered_frames(const std::vector<LayeredStep>& steps) {
  PageWindow layered(true, {.scrolled_height = kPanelHeight});
  PageWindow painted(true, {.scrolled_height = kPanelHeight, .layers = false});
  for (const LayeredStep& step : steps) {
    step.apply(layered);
    step.apply(painted);
    Picture shown = layered.draw().first;
    Picture drawn = painted.draw().first;
    EXPECT_EQ(painted.last_layer_work().emitted + painted.last_layer_work().repainted, 0u) << step.name;
    EXPECT_EQ(layered.last_layer_work().emitted, step.emitted ? 1u : 0u) << step.name;
    EXPECT_EQ(layered.last_layer_work().repainted, step.repainted ? 1u : 0u) << step.name;
    ASSERT_EQ(shown.pixels.size(), drawn.pixels.size()) << step.name;
    EXPECT_EQ(scene_render::count_differing(shown, drawn, 0), 0u) << step.name;
    scene_render::expect_reference_picture(shown, retained_references + "layered_" + step.name + ".png",
                                           std::string("retained_layered_") + step.name, 1);
  }
}

TEST(RetainedFrames, APageShownFromItsScrollLayerDrawsWhatOnePaintedEveryFrameDraws) {
  expect_same_layered_frames(layered_page_steps());
}

// The badge drawn after the tree from a row inside the panel: a layer whose recording holds a
// deferred draw is not shown again but dropped, and the panel is painted directly for the 8
// frames of its back-off; then, the badge gone and the panel still scrolling, it becomes a
// layer again.
TEST(RetainedFrames, ADrawDeferredInsideAScrollLayerDropsTheLayerAndDrawsTheSame) {
  using brix::testing::RowView;
  std::vector<LayeredStep> steps = panel_made_a_layer();
  steps.insert(
      steps.end(),
      {
          {"badge_shown", [](PageWindow& w) { w.change_row_view(1, 0, [](RowView& row) { row.badge = true; }); }, true,
           true},
          {"badge_scrolled_34", [](PageWindow& w) { w.scroll_to(kChangesOffset + 4); }, false, false},
          {"badge_scrolled_30", [](PageWindow& w) { w.scroll_to(kChangesOffset); }, false, false},
          {"badge_hidden", [](PageWindow& w) { w.change_row_view(1, 0, [](RowView& row) { row.badge = false; }); },
           false, false},
      });
  constexpr int kBackoffFrames = 8;
  for (int frame = 1; frame <= 10; ++frame) {
    float offset = kChangesOffset + static_cast<float>(2 * frame);
    // Counted from the frame that dropped the layer.
    int since_drop = frame + 2;
    steps.push_back({"badge_gone_scrolled_" + std::to_string(static_cast<int>(offset)),
                     [offset](PageWindow& w) { w.scroll_to(offset); }, since_drop >= kBackoffFrames,
                     since_drop == kBackoffFrames});
  }
  expect_same_layered_frames(steps);
}

}  // namespace
}  // namespace element_render
