/*
 * Checks the packed-literal conversion against known components, within a small tolerance for
 * float rounding.
 */
#include "kit/theme/rgb.h"

#include <gtest/gtest.h>

namespace brix_kit {
namespace {

// The colours the app writes into the kit, with the components its design table gives.
TEST(RgbTest, ConvertsToTheDesignTablesComponents) {
  struct Case {
    uint32_t hex;
    float h, s, l;
  };
  // The last rows cover the special paths: white and black must have zero saturation, pure green
  // takes the green branch (2 / 6 = 1/3), and magenta ties red with blue, so the red branch wraps
  // its negative hue to 5/6.
  const Case cases[] = {
      {0x0284C7, 0.5566836f, 0.9800995f, 0.39411765f},
      {0x7DD3FC, 0.55380577f, 0.95488715f, 0.73921567f},
      {0xC42B1C, 0.014880952f, 0.75f, 0.43921569f},
      {0xB91C1C, 0, 0.73708922f, 0.41764706f},
      {0x991B1B, 0, 0.70000005f, 0.35294119f},
      {0x090D16, 0.61538464f, 0.41935483f, 0.060784318f},
      {0xFFFFFF, 0, 0, 1},
      {0x000000, 0, 0, 0},
      {0x00FF00, 1.0f / 3, 1, 0.5f},
      {0xFF00FF, 5.0f / 6, 1, 0.5f},
  };
  for (const Case& c : cases) {
    brix::Hsla got = rgb(c.hex);
    EXPECT_NEAR(got.h, c.h, 1e-6) << std::hex << c.hex;
    EXPECT_NEAR(got.s, c.s, 1e-6) << std::hex << c.hex;
    EXPECT_NEAR(got.l, c.l, 1e-6) << std::hex << c.hex;
    EXPECT_EQ(got.a, 1.0f);
  }
}

}  // namespace
}  // namespace brix_kit
