#include "src/app/tray/icon_image.h"

#include <gtest/gtest.h>

namespace kivora::tray {
namespace {

// The window icon is the tray's artwork pixel for pixel, each as 0xAARRGGBB: a clear corner,
// the sky and the land keep their colours and coverage.
TEST(IconImageTest, TheWindowIconIsTheTrayArtworkAsArgbWords) {
  const host::shell::PixelBuffer image = icon_image();
  const host::win::WindowIcon icon = window_icon();
  ASSERT_EQ(icon.width, image.width);
  ASSERT_EQ(icon.height, image.height);
  ASSERT_EQ(icon.pixels.size(), size_t{image.width} * image.height);
  for (uint32_t index : {0u, image.width * 5 + 32, image.width * 60 + 32}) {
    const uint8_t* rgba = &image.bytes[size_t{index} * 4];
    const uint32_t argb = icon.pixels[index];
    EXPECT_EQ(argb >> 24, rgba[3]);
    EXPECT_EQ((argb >> 16) & 0xFF, rgba[0]);
    EXPECT_EQ((argb >> 8) & 0xFF, rgba[1]);
    EXPECT_EQ(argb & 0xFF, rgba[2]);
  }
  EXPECT_EQ(icon.pixels[0] >> 24, 0u);
  EXPECT_EQ(icon.pixels[image.width * 32 + 32] >> 24, 0xFFu);
}

}  // namespace
}  // namespace kivora::tray
