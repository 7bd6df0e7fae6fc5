// One key press through a window: a 500-node dispatch tree, whose focused leaf lies 25 nodes
// deep with a key context on every fifth node, over a keymap of 2,000 bindings of which a
// fifth carry context predicates.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/testing/test_actions.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace brix {
namespace {

constexpr int kNodes = 500;
constexpr int kBindings = 2000;
constexpr int kDepth = 25;

std::vector<KeyBinding> many_bindings() {
  static constexpr const char* kPrefixes[] = {"", "ctrl-", "alt-", "shift-", "ctrl-shift-", "ctrl-alt-", "win-"};
  static constexpr const char* kPredicates[] = {"Editor", "Workspace > Pane", "mode == insert", "!Menu",
                                                "Pane && !Dialog"};
  std::vector<KeyBinding> bindings;
  for (int i = 0; i < kBindings; ++i) {
    std::string key = fmt::format("{}f{}", kPrefixes[i % 7], i % 300);
    if (i % 50 == 0) key += " " + key;  // a few two-stroke bindings
    std::optional<std::string_view> predicate;
    if (i % 5 == 0) predicate = kPredicates[(i / 5) % 5];
    bindings.push_back(i % 2 == 0 ? KeyBinding::make(key, testing::ActionX(), predicate)
                                  : KeyBinding::make(key, testing::ActionY(), predicate));
  }
  // The binding the benchmark presses.
  bindings.push_back(KeyBinding::make("ctrl-k", testing::ActionX(), "Editor"));
  return bindings;
}

// Builds the tree: a chain of kDepth nodes to the focused leaf, the rest spread as siblings.
void build_tree(DispatchTree& tree, FocusId focus, int& handled) {
  auto listener = std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>(
      [&handled](const Action&, DispatchPhase phase, Window&, App&) {
        if (phase == DispatchPhase::Bubble) ++handled;
      });
  int made = 0;
  for (int level = 0; level < kDepth; ++level) {
    tree.push_node();
    ++made;
    if (level % 5 == 0) {
      static constexpr const char* kContexts[] = {"Workspace", "Pane", "Editor mode=insert", "List", "Item"};
      tree.set_key_context(KeyContext::parse(kContexts[(level / 5) % 5]));
    }
    if (level % 3 == 0) tree.on_action(TypeId::of<testing::ActionY>(), listener);
    // Siblings beside the chain, each with a listener of its own.
    for (int s = 0; s < (kNodes - kDepth) / kDepth && made < kNodes - (kDepth - level - 1); ++s) {
      tree.push_node();
      tree.on_action(TypeId::of<testing::ActionX>(), listener);
      tree.pop_node();
      ++made;
    }
  }
  tree.set_focus_id(focus);
  tree.on_action(TypeId::of<testing::ActionX>(), listener);
  for (int level = 0; level < kDepth; ++level) tree.pop_node();
}

void BM_KeystrokeThroughWindow(benchmark::State& state) {
  testing::TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  app->keymap()->borrow_mut()->add_bindings(many_bindings());
  FocusHandle focused(app->focus_handles());
  int handled = 0;
  (void)app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    build_tree(window.next_dispatch_tree(), focused.id(), handled);
    window.draw(app).clear(app.element_arena());
    window.focus(focused, app);
    if (window.rendered_dispatch_tree().size() != kNodes) state.SkipWithError("tree size");
  });
  const KeyDownEvent press{Keystroke::parse("ctrl-k").take(), false};
  (void)app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    for (auto _ : state) {
      DispatchEventResult result = window.dispatch_input(press, app);
      benchmark::DoNotOptimize(result);
    }
  });
  if (handled != static_cast<int>(state.iterations())) state.SkipWithError("the binding did not fire each time");
}
BENCHMARK(BM_KeystrokeThroughWindow)->Unit(benchmark::kMicrosecond);

// The keymap lookup alone, for the same keystroke and context stack.
void BM_KeymapLookup(benchmark::State& state) {
  Keymap keymap;
  keymap.add_bindings(many_bindings());
  std::vector<KeyContext> stack;
  for (const char* c : {"Workspace", "Pane", "Editor mode=insert", "List", "Item"})
    stack.push_back(KeyContext::parse(c));
  const std::vector<Keystroke> input{Keystroke::parse("ctrl-k").take()};
  for (auto _ : state) {
    BindingsForInput found = keymap.bindings_for_input(std::span<const Keystroke>(input), stack);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_KeymapLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
