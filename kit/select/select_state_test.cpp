/*
 * Checks what a select's state holds before anything is chosen, and how setting an index sets or
 * clears the value along with it. A fixture puts a select in a test window; tests change its state
 * through `update`, which ends with a drawn frame, and read it back through `select`.
 */
#include "kit/select/select_state.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/window.h"
#include "kit/select/select.h"
#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

struct Choice {
  brix::SharedString label;
  uint64_t value = 0;
};

using State = SelectState<Choice>;

// Values count up from `first`, so they differ from the indexes unless `first` is 0: with 10, "b"
// at index 1 gets 11.
std::vector<Choice> choices(std::initializer_list<const char*> labels, uint64_t first = 0) {
  std::vector<Choice> out;
  for (const char* label : labels) out.push_back({brix::SharedString(label), first++});
  return out;
}

// A select in a test window and the confirms it emitted.
struct SelectFixture {
  SelectFixture()
      : window([this](brix::Window& window, brix::App& app) -> brix::AnyElement {
          // The window's first frame comes before the constructor's body has made the state.
          if (!state) return brix::AnyElement(brix::div());
          return Select(*state).width(brix::Pixels(160)).render(window, app);
        }) {
    window.in_window([&](brix::Window& w, brix::App& app) {
      state = app.new_entity<State>([&](brix::Context<State>& cx) { return State(w, cx); });
      subscription = app.subscribe<SelectEvent>(
          *state, [this](brix::Entity<State>, const SelectEvent& event, brix::App&) { events.push_back(event); });
    });
    window.draw();
  }
  ~SelectFixture() {
    // Members are destroyed in reverse order, which would leave `state` to outlive the window, so
    // the handles are let go here while the window still stands.
    subscription = brix::Subscription();
    state.reset();
  }

  template <class F>
  void update(F&& f) {
    window.in_window([&](brix::Window& w, brix::App& app) {
      app.update_entity(*state, [&](State& select, brix::Context<State>& cx) { f(select, w, cx); });
    });
    window.draw();
  }
  const State& select() {
    brix::AppMut app = window.test.borrow();
    return app->read_entity(*state);
  }

  // Before the window, whose first frame reads it.
  std::optional<brix::Entity<State>> state;
  testing::ControlWindow window;
  brix::Subscription subscription;
  std::vector<SelectEvent> events;
};

TEST(SelectStateTest, StartsEmptyWithNothingSelected) {
  SelectFixture f;
  EXPECT_TRUE(f.select().items().empty());
  EXPECT_EQ(f.select().selected_index(), std::nullopt);
  EXPECT_EQ(f.select().selected_value(), std::nullopt);
  EXPECT_FALSE(f.select().is_open());
}

TEST(SelectStateTest, SettingAnIndexTakesItsValue) {
  SelectFixture f;
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) {
    s.set_items(choices({"a", "b", "c"}, 10), w, cx);
    s.set_selected_index(1, w, cx);
  });
  EXPECT_EQ(f.select().selected_index(), 1u);
  EXPECT_EQ(f.select().selected_value(), 11u);
  // Three items end at index 2, so 3 is the first index past the end; the value 11 taken before
  // must go too.
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) { s.set_selected_index(3, w, cx); });
  EXPECT_EQ(f.select().selected_index(), std::nullopt) << "past the end selects nothing";
  EXPECT_EQ(f.select().selected_value(), std::nullopt);
}

}  // namespace
}  // namespace brix_kit
