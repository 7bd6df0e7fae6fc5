#include "src/desktop/platform/cover_point.h"

#include <limits>

#include <gtest/gtest.h>

namespace kivora::platform {
namespace {

TEST(CoverPointTest, MapsImagePointsUnderFillPlacement) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    uint32_t width, height;
    ScreenRect display;
    int32_t x, y;
    ScreenPoint expected;
  } cases[] = {
      {1920, 1080, {0, 0, 1920, 1080}, 500, 500, {960, 540}},
      {1920, 1080, {0, 0, 1920, 1080}, 0, 1000, {0, 1080}},
      // Taller display: scaled by 1200/1080 and cropped left and right.
      {1920, 1080, {0, 0, 1920, 1200}, 500, 500, {960, 600}},
      {1920, 1080, {0, 0, 1920, 1200}, 0, 0, {-107, 0}},
      // A second monitor to the right.
      {1000, 1000, {1920, 0, 3840, 1080}, 250, 750, {2400, 1020}},
      // Zero sizes count as 1; an empty display as 1 by 1.
      {0, 0, {0, 0, 100, 50}, 500, 500, {50, 25}},
      {1920, 1080, {10, 10, 10, 10}, 0, 0, {10, 10}},
      // Beyond the 32-bit range the result saturates.
      {1, 1, {0, 0, 2000000000, 1}, 2000000000, 0, {kMax, -1000000000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cover_point(c.width, c.height, c.display, c.x, c.y), c.expected)
        << c.width << "x" << c.height << " at " << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace kivora::platform
