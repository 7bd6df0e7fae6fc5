// Views that read a list's state are built again exactly when what they read moved: a scroll
// or a change of the items, however it came; another view's change leaves them kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/list/list.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/testing/list_page.h"
#include "framework/testing/retained_page_window.h"
#include "host/shell/testing/scoped_env.h"

namespace brix {
namespace {

enum class ListRead : uint8_t { Position, Count, End };

// A view showing one thing it reads of the list, counting its builds.
struct ListReaderView {
  ListState list;
  ListRead read;
  std::shared_ptr<int> builds = std::make_shared<int>(0);

  Div render(Window&, Context<ListReaderView>&) {
    ++*builds;
    float shade = 0;
    switch (read) {
      case ListRead::Position:
        shade = static_cast<float>(list.scroll_position().item_index) / 100;
        break;
      case ListRead::Count:
        shade = static_cast<float>(list.entry_count()) / 100;
        break;
      case ListRead::End:
        shade = list.end_state() == ListEndState::AtEnd ? 1 : 0;
        break;
    }
    Div mark = div();
    mark.style().size = {Length::fraction(1), Length::fraction(1)};
    Background fill;
    fill.solid = Hsla{0, 0, shade, 1};
    mark.style().background = fill;
    return mark;
  }
};

// 20 items of 20 pixels in a 100-pixel viewport, and the readers below it.
struct ReadPageView {
  ListState list;
  std::vector<Entity<ListReaderView>> readers;

  Div render(Window& window, Context<ReadPageView>&) {
    std::vector<AnyView> boxes;
    for (const Entity<ListReaderView>& reader : readers) boxes.push_back(AnyView::of(reader));
    return testing::list_page(list, boxes, {Length::pixels(100), Length::pixels(10)}, window);
  }
};

struct ReadPageWindow : testing::CountedTestWindow {
  ListState list{20, ListGravity::Top, 1'000};
  std::vector<std::shared_ptr<int>> builds;
  std::optional<Entity<ReadPageView>> page;

  explicit ReadPageWindow(std::vector<ListRead> reads) {
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", "1");
    host::shell::testing::ScopedEnv layering("BRIX_SCROLL_LAYERS", "1");
    handle = app->open_window<ReadPageView>(
                    {},
                    [&](Window&, App& app) {
                      std::vector<Entity<ListReaderView>> readers;
                      for (ListRead read : reads) {
                        readers.push_back(app.new_entity<ListReaderView>([&](Context<ListReaderView>&) {
                          ListReaderView view{list, read};
                          builds.push_back(view.builds);
                          return view;
                        }));
                      }
                      page = app.new_entity<ReadPageView>([&](Context<ReadPageView>&) {
                        return ReadPageView{list, std::move(readers)};
                      });
                      return *page;
                    })
                 .value();
  }

  void wheel(float dy) {
    with_window([&](Window& window, App& app) {
      window.dispatch_input(ScrollWheelEvent{{Pixels(50), Pixels(50)}, ScrollPixels{0, dy}, {}, TouchPhase::Moved},
                            app);
    });
  }
  void scroll_from_outside(float distance) {
    with_window([&](Window&, App&) { list.scroll_by_pixels(distance); });
  }
  void notify_page() {
    with_window([&](Window&, App& app) { app.notify(page->entity_id()); });
  }
  std::vector<int> build_counts() const {
    std::vector<int> counts;
    for (const auto& count : builds) counts.push_back(*count);
    return counts;
  }
};

struct ReadStep {
  const char* name;
  void (*change)(ReadPageWindow&);
  uint64_t views_rendered;
  // Builds of the position, count and end readers in the step.
  std::vector<int> rebuilt;
};

TEST(ListStateReadsTest, AViewReadingTheListIsBuiltAgainExactlyWhenWhatItReadChanged) {
  ReadPageWindow window({ListRead::Position, ListRead::Count, ListRead::End});
  ASSERT_EQ(window.build_counts(), (std::vector<int>{1, 1, 1}));
  // 400 pixels of items scroll 300 in the viewport.
  for (const ReadStep& step : std::vector<ReadStep>{
           {"nothing changed", [](ReadPageWindow&) {}, 0, {0, 0, 0}},
           {"the page told of a change of its own", [](ReadPageWindow& w) { w.notify_page(); }, 1, {0, 0, 0}},
           // Nobody is told: the list's own state says the page's frame moved.
           {"scrolled from outside", [](ReadPageWindow& w) { w.scroll_from_outside(60); }, 3, {1, 1, 0}},
           {"scrolled by the wheel", [](ReadPageWindow& w) { w.wheel(-40); }, 3, {1, 1, 0}},
           {"a wheel event that moves nothing", [](ReadPageWindow& w) { w.wheel(0); }, 0, {0, 0, 0}},
           {"scrolled to the end", [](ReadPageWindow& w) { w.wheel(-500); }, 4, {1, 1, 1}},
           {"items added",
            [](ReadPageWindow& w) { w.with_window([&](Window&, App&) { w.list.splice_items(20, 20, 5); }); },
            4,
            {1, 1, 1}},
       }) {
    std::vector<int> before = window.build_counts();
    step.change(window);
    RetainedDrawCounts counts = window.draw();
    std::vector<int> rebuilt;
    for (size_t i = 0; i < before.size(); ++i) rebuilt.push_back(window.build_counts()[i] - before[i]);
    EXPECT_EQ(rebuilt, step.rebuilt) << step.name;
    EXPECT_EQ(counts.views_rendered, step.views_rendered) << step.name;
  }
}

// Nothing reads the list but the page that holds it: the list's own frame still moves.
TEST(ListStateReadsTest, AListScrolledFromOutsideIsDrawnAgainAtItsNewPosition) {
  ReadPageWindow window({});
  window.scroll_from_outside(60);
  EXPECT_EQ(window.draw().views_rendered, 1u);
  EXPECT_EQ(window.draw().views_rendered, 0u);
}

// The list's own wheel handler: its layer is invalidated at once, and the page's notification
// counts as the framework's own, once; a scroll from outside waits for the next frame.
TEST(ListStateReadsTest, TheWheelInvalidatesTheListsLayerBeforeItNotifiesThePage) {
  ReadPageWindow window({});
  window.draw();
  auto self_notifies = [&] {
    uint64_t count = 0;
    window.with_window([&](Window& w, App&) {
      const LayerInvalidationState& state = w.retained().layers->invalidation;
      const uint64_t* found = state.self_notifies.find(window.page->entity_id());
      count = found ? *found : 0;
      EXPECT_EQ(state.invalidated.size(), count);
    });
    return count;
  };
  window.scroll_from_outside(20);
  EXPECT_EQ(self_notifies(), 0u);
  window.draw();
  window.wheel(-20);
  EXPECT_EQ(self_notifies(), 1u);
}

}  // namespace
}  // namespace brix
