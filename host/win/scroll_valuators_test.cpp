#include "host/win/scroll_valuators.h"

#include <gtest/gtest.h>

namespace host::win::detail {
namespace {

TEST(ScrollValuatorsTest, TotalsBecomeWheelTurnsWithTheRestKept) {
  ScrollValuators scroll;
  scroll.set_axes(11, {{.valuator = 2, .horizontal = false, .increment = 15},
                       {.valuator = 3, .horizontal = true, .increment = 15}});
  struct Case {
    uint16_t device;
    uint16_t valuator;
    double total;
    std::optional<int> delta;  // none: no turn
    bool horizontal = false;
  };
  const Case cases[] = {
      {11, 2, 1000, std::nullopt},   // the first report only sets the start
      {11, 2, 1015, -120},           // one increment down is one notch towards the user
      {11, 2, 1007.5, 60},           // half an increment up
      {11, 2, 1007.45, std::nullopt},  // less than a unit: kept
      {11, 2, 1007.4, std::nullopt},
      {11, 2, 1007.35, 1},             // what was kept adds up
      {11, 3, 0, std::nullopt},
      {11, 3, 30, 240, true},        // two increments to the right
      {11, 0, 50, std::nullopt},     // the pointer's x: no scroll axis
      {12, 2, 50, std::nullopt},     // an unknown device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    std::optional<WheelTurn> turn = scroll.report(c.device, c.valuator, c.total);
    ASSERT_EQ(turn.has_value(), c.delta.has_value());
    if (!turn) continue;
    EXPECT_EQ(turn->delta, *c.delta);
    EXPECT_EQ(turn->horizontal, c.horizontal);
  }
}

TEST(ScrollValuatorsTest, EnteringAWindowOrNewAxesStartTheTotalsAgain) {
  ScrollValuators scroll;
  scroll.set_axes(4, {{.valuator = 2, .horizontal = false, .increment = -10}});  // a reversed axis
  EXPECT_FALSE(scroll.report(4, 2, 100));
  EXPECT_EQ(scroll.report(4, 2, 110)->delta, 120);
  scroll.restart();
  EXPECT_FALSE(scroll.report(4, 2, 500));  // a jump while the pointer was elsewhere is no turn
  EXPECT_EQ(scroll.report(4, 2, 490)->delta, -120);
  scroll.set_axes(4, {{.valuator = 2, .horizontal = false, .increment = 10}});
  EXPECT_FALSE(scroll.report(4, 2, 0));
  EXPECT_TRUE(scroll.knows(4));
  scroll.forget(4);
  EXPECT_FALSE(scroll.knows(4));
  EXPECT_FALSE(scroll.report(4, 2, 10));
}

}  // namespace
}  // namespace host::win::detail
