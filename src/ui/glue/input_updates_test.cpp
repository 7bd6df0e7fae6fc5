/*
 * Checks the number helpers against real inputs in a test window: what text a number becomes, and
 * when a stored number may replace the text already there. Each input is created, written and read
 * back inside one update_window call, because building an InputState and setting its value both
 * need the window. The second test takes a single input through the focus stages in order, so each
 * step starts from the text and focus the previous one left.
 */
#include "src/ui/glue/input_updates.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "framework/testing/test_app.h"
#include "framework/window/window.h"
#include "kit/input/input_state.h"

namespace kivora::ui::glue {
namespace {

TEST(InputUpdatesTest, ANumberIsPutBackInPlainDecimal) {
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  const brix::AnyWindowHandle window = brix::testing::open_test_window(*app);
  struct Case {
    int32_t value;
    const char* shown;
  };
  // Both ends of int32_t are included because the smallest value has no positive counterpart: a
  // conversion that negated first would overflow on -2147483648.
  for (const Case& c : std::vector<Case>{{-5, "-5"},
                                         {0, "0"},
                                         {7, "7"},
                                         {1000000, "1000000"},
                                         {INT32_MAX, "2147483647"},
                                         {INT32_MIN, "-2147483648"}}) {
    ASSERT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      brix::Entity<brix_kit::InputState> input = app.new_entity<brix_kit::InputState>(
          [&](brix::Context<brix_kit::InputState>& cx) { return brix_kit::InputState(w, cx); });
      set_input_number(input, c.value, w, app);
      EXPECT_EQ(input_text(input, app), c.shown) << c.value;
    }));
  }
}

TEST(InputUpdatesTest, AStoredNumberReachesOnlyAnInputNotBeingTypedIn) {
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  const brix::AnyWindowHandle window = brix::testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
    brix::Entity<brix_kit::InputState> input = app.new_entity<brix_kit::InputState>(
        [&](brix::Context<brix_kit::InputState>& cx) { return brix_kit::InputState(w, cx); });
    size_t notified = 0;
    brix::Subscription counting =
        app.observe(input, [&](brix::Entity<brix_kit::InputState>, brix::App&) { ++notified; });
    auto sync = [&](int64_t value) { sync_input_number(input, value, w, app); };
    auto type = [&](const char* text) {
      app.update_entity(
          input, [&](brix_kit::InputState& s, brix::Context<brix_kit::InputState>& cx) { s.set_value(text, w, cx); });
    };
    // A new input is empty and unfocused, so its text differs from "-3" and the number is written.
    sync(-3);
    EXPECT_EQ(input_text(input, app), "-3");
    type(" 12 ");
    const size_t before = notified;
    sync(12);
    EXPECT_EQ(input_text(input, app), " 12 ") << "the same number with blanks around it stays";
    EXPECT_EQ(notified, before);

    // Focused, or told of the focus and not yet of its loss: the typed text stays.
    app.update_entity(input, [&](brix_kit::InputState& s, brix::Context<brix_kit::InputState>&) { s.focus(w); });
    // "4" and 30 differ, so from here on only the focus checks can keep the typed text.
    type("4");
    sync(30);
    EXPECT_EQ(input_text(input, app), "4");
    // Makes the input record that it has the focus. After the blur below, is_focused is false and
    // this record alone holds the number back, which is the second half of the condition in
    // sync_input_number.
    app.update_entity(
        input, [&](brix_kit::InputState& s, brix::Context<brix_kit::InputState>& cx) { s.sync_focus(true, cx); });
    w.blur(app);
    sync(30);
    EXPECT_EQ(input_text(input, app), "4");
    // Once the input has recorded the loss, neither check applies, and the same call that was
    // ignored twice now replaces "4" with "30".
    app.update_entity(
        input, [&](brix_kit::InputState& s, brix::Context<brix_kit::InputState>& cx) { s.sync_focus(false, cx); });
    sync(30);
    EXPECT_EQ(input_text(input, app), "30");
  }));
}

}  // namespace
}  // namespace kivora::ui::glue
