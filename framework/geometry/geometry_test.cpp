#include "framework/geometry/geometry.h"

#include <gtest/gtest.h>

#include "framework/geometry/length.h"

namespace brix {
namespace {

TEST(GeometryTest, DebugFormsNameTheRecordAndItsFields) {
  EXPECT_EQ(fmt::format("{}", Point<Pixels>{Pixels(1), Pixels(2.5f)}), "Point { x: 1px, y: 2.5px }");
  EXPECT_EQ(fmt::format("{}", Bounds<Pixels>{{Pixels(1), Pixels(2)}, {Pixels(3), Pixels(4)}}),
            "Bounds { origin: Point { x: 1px, y: 2px }, size: Size { width: 3px, height: 4px } }");
  EXPECT_EQ(fmt::format("{}", Edges<Length>{Length::automatic(), Rems(2), Length::fraction(0.5f), Pixels(0)}),
            "Edges { top: auto, right: 2rem, bottom: 50%, left: 0px }");
  EXPECT_EQ(fmt::format("{}", Corners<DevicePixels>::all(DevicePixels(3))),
            "Corners { top_left: 3px (device), top_right: 3px (device), bottom_right: 3px (device), "
            "bottom_left: 3px (device) }");
}

TEST(GeometryTest, LengthsResolveRemsWithTheRemSizeAndWidenWithoutLoss) {
  EXPECT_EQ(AbsoluteLength(Rems(1.5f)).to_pixels(Pixels(16)), Pixels(24));
  EXPECT_EQ(AbsoluteLength(Pixels(7)).to_pixels(Pixels(16)), Pixels(7));
  Length widened = DefiniteLength(AbsoluteLength::rems(2));
  EXPECT_EQ(widened, Length::rems(2));
  EXPECT_NE(Length::pixels(2), Length::rems(2));
  EXPECT_TRUE(Length().is_auto());
  EXPECT_EQ(Pixels(3) * 2.f + Pixels(1), Pixels(7));
  EXPECT_EQ(Pixels(2).scale(1.5f), ScaledPixels(3));
  EXPECT_LT(Pixels(1), Pixels(2));
}

}  // namespace
}  // namespace brix
