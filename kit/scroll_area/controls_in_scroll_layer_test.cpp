/*
 * Compares where controls say they were drawn in two windows that show the same scrolled page, one
 * with scroll layers and one without. The window without layers paints its content at each draw
 * and so serves as the reference. Both get the same wheel steps and draws, and after each step the
 * input's line and the select's anchor must have equal bounds in the two. The test also counts
 * layer replays, since matching bounds prove little if no layer was ever replayed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/testing/layer_replays.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "kit/input/text_input.h"
#include "kit/select/select.h"
#include "kit/theme/theme.h"

namespace brix_kit {
namespace {

// The item type the select is instantiated with; the page gives the select no items, as only its
// place matters here.
struct PageChoice {
  brix::SharedString label;
  uint64_t value = 0;
};

brix::Div page_spacer(float height) {
  brix::Div box = brix::div();
  box.style().size = {brix::Length::pixels(300), brix::Length::pixels(height)};
  return box;
}

// A wheel-scrolled column with an input and a select among spacer rows.
struct ControlsPage {
  brix::Entity<InputState> input;
  brix::Entity<SelectState<PageChoice>> select;

  brix::Div render(brix::Window& window, brix::Context<ControlsPage>& cx) {
    brix::Div column = brix::div().id("column");
    column.style().size = {brix::Length::pixels(300), brix::Length::pixels(150)};
    column.style().overflow = {brix::Overflow::Hidden, brix::Overflow::Scroll};
    // Ten of these twelve spacers remain after the two replacements below. They alone make 300 px
    // of content in a column 150 px high, which leaves room for the 60 px the test scrolls.
    for (int row = 0; row < 12; ++row) column.children().emplace_back(page_spacer(30));
    // Replaces a spacer instead of adding a row, so three spacers of 30 px stay above the input
    // and it starts 90 px down, within the visible 150 px.
    column.children()[3] = TextInput("name", input).render(window, cx.app());
    column.children()[5] = Select(select).width(brix::Pixels(160)).render(window, cx.app());
    // Layers need an opaque backdrop.
    brix::Div page = brix::div();
    page.style().size = {brix::Length::pixels(400), brix::Length::pixels(300)};
    brix::Background fill;
    // Lightness 1 and alpha 1 give a solid white; the alpha is what makes the backdrop opaque.
    fill.solid = brix::Hsla{0, 0, 1, 1};
    page.style().background = fill;
    page.children().emplace_back(std::move(column));
    return page;
  }
};

struct ControlsWindow {
  brix::testing::TestApp test;
  // Empty until the window's build callback creates the page, because the input and select states
  // need the window to be made.
  std::optional<brix::Entity<ControlsPage>> page;
  brix::AnyWindowHandle window;

  explicit ControlsWindow(bool layers) {
    // The select's chevron needs an atlas to go to.
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    brix::AppMut app = test.borrow();
    app->update([](brix::App& app) { Theme::install_default(app); });
    window = app->open_window<ControlsPage>(
                    {},
                    [&](brix::Window& w, brix::App& app) {
                      // The only difference between the two windows, set before anything is drawn.
                      w.set_scroll_layers_enabled(layers);
                      page = app.new_entity<ControlsPage>([&](brix::Context<ControlsPage>&) {
                        auto input = app.new_entity<InputState>(
                            [&](brix::Context<InputState>& cx) { return InputState(w, cx); });
                        auto select = app.new_entity<SelectState<PageChoice>>(
                            [&](brix::Context<SelectState<PageChoice>>& cx) { return SelectState<PageChoice>(w, cx); });
                        return ControlsPage{input, select};
                      });
                      return *page;
                    })
                 .value();
  }
  ~ControlsWindow() { page.reset(); }

  // Sends one wheel event at (290, 10), a point inside the 300 by 150 px column. A negative `dy`
  // moves the content up. The bounds are compared only after a following draw().
  void wheel(float dy) {
    brix::AppMut app = test.borrow();
    EXPECT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      w.dispatch_input(
          brix::ScrollWheelEvent{
              {brix::Pixels(290), brix::Pixels(10)}, brix::ScrollPixels{0, dy}, {}, brix::TouchPhase::Moved},
          app);
    }));
  }
  // Draws a frame; answers whether the column's layer replayed moved in it.
  bool draw() {
    bool replayed = false;
    brix::AppMut app = test.borrow();
    EXPECT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      w.draw(app).clear(app.element_arena());
      // Asked after the draw, since it is about the frame just made.
      replayed = brix::testing::a_layer_replayed_moved(w);
    }));
    return replayed;
  }
  // Calls `f` with the App and the page. The result is returned by value, so nothing in it depends
  // on the borrow, which ends here.
  template <class F>
  auto read(F&& f) {
    brix::AppMut app = test.borrow();
    return f(*app, app->read_entity(*page));
  }
};

// A place to compare: the name appears in failure messages, and the function reads the bounds the
// control itself reports.
struct DrawnPlace {
  const char* name;
  std::function<brix::Bounds<brix::Pixels>(brix::App&, const ControlsPage&)> bounds;
};

TEST(ControlsInScrollLayerTest, WhereAControlWasDrawnFollowsTheLayerThatReplaysIt) {
  const std::vector<DrawnPlace> places = {
      {"the input's line",
       [](brix::App& app, const ControlsPage& page) { return app.read_entity(page.input).geometry()->line_bounds(); }},
      {"the select's anchor",
       [](brix::App& app, const ControlsPage& page) { return app.read_entity(page.select).anchor(); }},
  };
  ControlsWindow layered(true);
  ControlsWindow painted(false);
  layered.draw();
  painted.draw();
  int replays = 0;
  // Six steps of 10 px scroll 60 px in all. Both windows take each step and draw before any bounds
  // are read, so the two are at the same offset when compared.
  for (int step = 1; step <= 6; ++step) {
    layered.wheel(-10);
    painted.wheel(-10);
    replays += layered.draw() ? 1 : 0;
    painted.draw();
    for (const DrawnPlace& place : places) {
      brix::Bounds<brix::Pixels> expected = painted.read(place.bounds);
      // Guards the comparison below: two empty bounds would be equal without either control having
      // been drawn.
      EXPECT_GT(expected.size.width.value, 0) << place.name;
      EXPECT_EQ(layered.read(place.bounds), expected) << place.name << ", step " << step;
    }
  }
  // Not all six frames have to be replays, as a layer must be recorded before it can be replayed.
  // At least three show that the bounds were compared on replayed frames too.
  EXPECT_GE(replays, 3) << "the column's layer replays once it was recorded";
}

}  // namespace
}  // namespace brix_kit
