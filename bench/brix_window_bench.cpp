// A window's per-frame bookkeeping: element states looked up and stored for every element
// of a large tree, and the invalidation of an entity that many views read.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "framework/testing/test_app.h"
#include "framework/window/element_state.h"
#include "framework/window/window.h"

namespace brix {
namespace {

struct ElementScroll {
  float offset = 0;
  uint64_t generation = 0;
};

// Each frame every element pushes its id, interns its path, takes and puts back its state,
// and pops; the frame then ends as a draw ends it (carry-over, swap, clear, rotation).
void BM_ElementStatesPerFrame(benchmark::State& state) {
  const int64_t elements = state.range(0);
  FrameElementStates rendered, next;
  GlobalIdInterner interner;
  ElementIdStack stack;
  auto frame = [&] {
    stack.push(ElementId("root"));
    for (int64_t i = 0; i < elements; ++i) {
      stack.push(ElementId(static_cast<uint64_t>(i)));
      GlobalElementId id = interner.intern(stack);
      float seen = with_element_state<ElementScroll>(next, rendered, &id, [](std::optional<ElementScroll> scroll) {
        ElementScroll kept = scroll.value_or(ElementScroll{});
        ++kept.generation;
        return std::pair(kept.offset, std::optional(kept));
      });
      benchmark::DoNotOptimize(seen);
      stack.pop();
    }
    stack.pop();
    FrameElementStates::carry_over(next, rendered);
    std::swap(rendered, next);
    next.clear();
    interner.rotate();
  };
  frame();  // the first frame inserts every state; the measured ones find them
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * elements);
}
BENCHMARK(BM_ElementStatesPerFrame)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The first frame, in which every state is new.
void BM_ElementStatesFirstFrame(benchmark::State& state) {
  const int64_t elements = state.range(0);
  for (auto _ : state) {
    FrameElementStates rendered, next;
    GlobalIdInterner interner;
    ElementIdStack stack;
    for (int64_t i = 0; i < elements; ++i) {
      stack.push(ElementId(static_cast<uint64_t>(i)));
      GlobalElementId id = interner.intern(stack);
      with_element_state<ElementScroll>(next, rendered, &id, [](std::optional<ElementScroll>) {
        return std::pair(0, std::optional(ElementScroll{}));
      });
      stack.pop();
    }
    benchmark::DoNotOptimize(next.states.size());
  }
}
BENCHMARK(BM_ElementStatesFirstFrame)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// One entity read by N views changes: every window the views are drawn in is invalidated and
// asks for a frame, and the entity's notification runs, all in one update. A window's draw
// records what all its views read as one set, so the work follows the number of windows the
// views are spread over.
void invalidate_entity_read_by_views(benchmark::State& state, int64_t windows) {
  const int64_t views = state.range(0);
  testing::TestApp test;
  AppMut app = test.borrow();
  std::vector<AnyWindowHandle> handles;
  for (int64_t i = 0; i < windows; ++i) handles.push_back(testing::open_test_window(*app));
  Entity<testing::TestView> model =
      app->new_entity<testing::TestView>([](Context<testing::TestView>&) { return testing::TestView{}; });
  std::vector<std::shared_ptr<WindowInvalidator>> invalidators;
  for (int64_t w = 0; w < windows; ++w) {
    (void)app->update_window(handles[w].id, [&](AnyView, Window& window, App& app) {
      EntityIdSet read;
      for (int64_t view = w; view < views; view += windows) read.insert(model.entity_id());
      app.register_entity_dependents(window.id(), window.invalidator(), read);
      invalidators.push_back(window.invalidator());
    });
  }
  for (auto _ : state) {
    app->update([&](App& app) { app.notify(model.entity_id()); });
    state.PauseTiming();
    // As a draw does: the dirty views taken and their emptied set handed back.
    for (const auto& invalidator : invalidators) {
      invalidator->return_dirty_views(invalidator->take_dirty_views());
      invalidator->set_dirty(false);
    }
    state.ResumeTiming();
  }
}

// Each view in a window of its own.
void BM_InvalidateEntityReadByViews(benchmark::State& state) { invalidate_entity_read_by_views(state, state.range(0)); }
BENCHMARK(BM_InvalidateEntityReadByViews)->Arg(1'000)->Unit(benchmark::kMicrosecond);

// Every view in one window.
void BM_InvalidateEntityReadByViewsInOneWindow(benchmark::State& state) { invalidate_entity_read_by_views(state, 1); }
BENCHMARK(BM_InvalidateEntityReadByViewsInOneWindow)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
