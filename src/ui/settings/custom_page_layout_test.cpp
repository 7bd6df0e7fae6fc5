#include "src/ui/settings/custom_page_layout.h"

#include <gtest/gtest.h>

namespace kivora::ui::settings {
namespace {

TEST(CustomPageLayoutTest, WidthsAndColumnsFollowThePageWidth) {
  struct Case {
    float width;
    float padding;
    CustomPageLayout expected;
  };
  const Case cases[] = {
      {900, 28, {816, 334, 207, 3}},
      {600, 28, {516, 208, 129, 2}},
      // Below the minimum the inner width stays at 212 and the pickers at their floor.
      {280, 28, {212, 81, 50, 1}},
      {100, 40, {212, 81, 50, 1}},
      // Exactly four columns' room: (818 + 6) / 206 = 4.
      {846, 0, {818, 335, 207, 4}},
      {845, 0, {817, 335, 207, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(custom_page_layout(c.width, c.padding), c.expected);
  }
}

}  // namespace
}  // namespace kivora::ui::settings
