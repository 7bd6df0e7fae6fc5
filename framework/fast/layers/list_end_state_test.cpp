// A view that reads whether a list is at its end is built again when that answer changes, not
// whenever the list scrolls: each frame the list's layer tells which end state the list is in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/list/list.h"
#include "framework/testing/list_page.h"
#include "framework/testing/retained_page_window.h"
#include "host/shell/testing/scoped_env.h"

namespace brix {
namespace {

using EndStates = std::vector<ListEndState>;

// A mark of whether the list is at its end, noting each build's answer.
struct EndMarkView {
  ListState list;
  std::shared_ptr<EndStates> builds;

  Div render(Window&, Context<EndMarkView>&) {
    ListEndState state = list.end_state();
    builds->push_back(state);
    Div mark = div();
    mark.style().size = {Length::fraction(1), Length::fraction(1)};
    Background fill;
    fill.solid = state == ListEndState::AtEnd ? Hsla{0.3f, 0.6f, 0.5f, 1} : Hsla{0, 0, 0.5f, 1};
    mark.style().background = fill;
    return mark;
  }
};

// A list of 20-pixel items in a 100-pixel viewport, with the mark laid out as a box below it.
struct EndPageView {
  ListState list;
  Entity<EndMarkView> mark;

  Div render(Window& window, Context<EndPageView>&) {
    AnyView box = AnyView::of(mark);
    return testing::list_page(list, {&box, 1}, {Length::pixels(100), Length::pixels(20)}, window);
  }
};

struct EndPageWindow : testing::CountedTestWindow {
  std::shared_ptr<EndStates> builds = std::make_shared<EndStates>();
  std::optional<Entity<EndPageView>> page;

  EndPageWindow(uint64_t items, float overdraw) {
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", "1");
    host::shell::testing::ScopedEnv layering("BRIX_SCROLL_LAYERS", "1");
    ListState list(items, ListGravity::Top, overdraw);
    handle =
        app->open_window<EndPageView>(
               {},
               [&](Window&, App& app) {
                 Entity<EndMarkView> mark = app.new_entity<EndMarkView>([&](Context<EndMarkView>&) {
                   return EndMarkView{list, builds};
                 });
                 page = app.new_entity<EndPageView>([&](Context<EndPageView>&) { return EndPageView{list, mark}; });
                 return *page;
               })
            .value();
  }

  void scroll_by(float distance) {
    with_window([&](Window&, App& app) {
      app.update_entity(*page, [&](EndPageView& view, Context<EndPageView>& cx) {
        view.list.scroll_by_pixels(distance);
        cx.notify();
      });
    });
  }
};

struct EndStep {
  float scroll;
  bool mark_built;
  ListEndState state;  // the mark's last answer
};

struct EndCase {
  const char* name;
  uint64_t items;
  float overdraw;
  ListEndState first;
  std::vector<EndStep> steps;
};

TEST(ListEndStateTest, AViewReadingTheEndStateIsKeptWhileTheListScrollsShortOfItsEnd) {
  constexpr auto kShort = ListEndState::NotAtEnd;
  constexpr auto kEnd = ListEndState::AtEnd;
  constexpr auto kUnknown = ListEndState::Unknown;
  for (const EndCase& c : std::vector<EndCase>{
           // The overdraw measures all 20 items at once: 400 pixels, which scroll 300.
           {"measured",
            20,
            1'000,
            kShort,
            {{100, false, kShort},
             {150, false, kShort},
             {50, true, kEnd},
             {40, false, kEnd},  // past the end, and pulled back to it
             {-20, true, kShort},
             {-100, false, kShort}}},
           // Items never laid out have no height: where the end lies is not known.
           {"unknown heights", 1'000, 0, kUnknown, {{100, false, kUnknown}, {5'000, false, kUnknown}}},
           {"nothing to scroll", 3, 0, kUnknown, {{10, false, kUnknown}, {-10, false, kUnknown}}},
       }) {
    EndPageWindow window(c.items, c.overdraw);
    ASSERT_EQ(*window.builds, EndStates{c.first}) << c.name;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const EndStep& step = c.steps[i];
      size_t built = window.builds->size();
      window.scroll_by(step.scroll);
      RetainedDrawCounts counts = window.draw();
      EXPECT_EQ(window.builds->size(), built + (step.mark_built ? 1 : 0)) << c.name << " step " << i;
      EXPECT_EQ(window.builds->back(), step.state) << c.name << " step " << i;
      EXPECT_EQ(counts.views_rendered, step.mark_built ? 2u : 1u) << c.name << " step " << i << ": the page, told";
    }
  }
}

}  // namespace
}  // namespace brix
