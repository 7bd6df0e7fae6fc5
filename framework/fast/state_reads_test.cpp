// State outside the entities that views read while they build: each read made inside a
// dependency scope leaves the scope's set stale once the state changes, and only then.
#include <gtest/gtest.h>

#include <functional>

#include "framework/elements/div/scroll_handle.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/layers/layer_invalidation.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

// One kind of state under test: `read` must log a dependency on it inside a scope, and `change`
// must then alter what was read. The name labels failed expectations.
struct StateCase {
  const char* name;
  std::function<void(Window&, App&)> read;
  std::function<void(Window&, App&)> change;
};

// Reads are logged in more than one form, so a set counts as stale if either check reports a
// change. A case need not know which of the two covers its state.
bool stale(App& app, const DependencySet& set) {
  return globals_or_versions_changed(app, set) || cells_changed(LayerInvalidationState(), set);
}

TEST(StateReadsTest, AReadOfWindowOrAppStateMakesTheSetStaleOnceTheStateChanges) {
  ScrollHandle handle;
  Style style;
  style.overflow = {Overflow::Scroll, Overflow::Scroll};
  // Taken from the handle's own state, so the clamp below works on the cell that belongs to this
  // handle.
  std::shared_ptr<ScrollOffsetCell> offset = handle.state().borrow()->offset;
  // The viewport stays 100 by 100 and the content 100 wide, so only the content height can alter
  // the extent between calls.
  auto clamp = [&](float content_height) {
    (void)clamp_scroll_offset(
        offset, &handle,
        {style, Bounds<Pixels>{{}, {Pixels(100), Pixels(100)}}, {Pixels(100), Pixels(content_height)}});
  };
  const std::vector<StateCase> cases{
      {"reduced motion", [](Window&, App& app) { (void)app.reduce_motion(); },
       [](Window&, App& app) { app.set_reduce_motion(true); }},
      {"focus", [](Window& window, App&) { (void)window.focused_id(); },
       [](Window& window, App& app) { window.focus(FocusHandle(window.focus_map()), app); }},
      {"input modality", [](Window& window, App&) { (void)window.last_input_was_keyboard(); },
       [](Window& window, App& app) { window.dispatch_input(KeyDownEvent{Keystroke::parse("a").value()}, app); }},
      {"scroll offset", [&](Window&, App&) { (void)handle.offset(); },
       [&](Window&, App&) {
         handle.set_offset({Pixels(0), Pixels(-20)});
       }},
      {"scroll extent", [&](Window&, App&) { (void)handle.max_offset(); }, [&](Window&, App&) { clamp(400); }},
  };
  for (const StateCase& state : cases) {
    // A fresh app and window for each case keep a change such as reduced motion out of the next
    // one. The scroll handle is shared by the cases.
    TestApp test;
    AppMut app = test.borrow();
    AnyWindowHandle opened = testing::open_test_window(*app);
    // Sets the extent before the scope opens, so that the repeated clamp(300) further down has
    // nothing to change. With the first clamp left out, that repeat could itself make the set
    // stale.
    clamp(300);
    ASSERT_TRUE(app->update_window(opened.id, [&](AnyView, Window& window, App& app) {
      ReadPositions scope = dependency_scope::open(app);
      state.read(window, app);
      DependencySet set = dependency_scope::close(app, scope).first;
      EXPECT_FALSE(stale(app, set)) << state.name;
      clamp(300);               // the same extent again changes nothing
      state.read(window, app);  // reads outside a scope are not logged
      EXPECT_FALSE(stale(app, set)) << state.name;
      // Runs after the scope has closed, so the set has to notice the change from what it
      // recorded.
      state.change(window, app);
      EXPECT_TRUE(stale(app, set)) << state.name;
    }));
  }
}

}  // namespace
}  // namespace brix
