#include "src/ui/types/tray_image.h"

#include <gtest/gtest.h>

namespace kivora::ui::types {
namespace {

TEST(TrayImageTest, DecodesOnceAndSharesThePicture) {
  const std::shared_ptr<const brix::DecodedImage> first = tray_image();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->frames.size(), 1u);
  EXPECT_EQ(first->frames[0].width, 64u);
  EXPECT_EQ(first->frames[0].height, 64u);
  EXPECT_EQ(first->scale_factor, 1.0f);
  EXPECT_EQ(tray_image(), first);
  // The rounded square's corner is clear, its middle opaque.
  EXPECT_EQ(first->frames[0].bgra[3], 0);
  EXPECT_EQ(first->frames[0].bgra[(32 * 64 + 32) * 4 + 3], 255);
}

}  // namespace
}  // namespace kivora::ui::types
