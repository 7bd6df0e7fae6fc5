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

}  // namespace
}  // namespace kivora::ui::glue
