#include <gtest/gtest.h>

#include "host/shell/wallpaper_testing.h"
#include "src/app/coordinator_test_support.h"

namespace kivora::app {
namespace {

using namespace testing;
using host::shell::testing::make_picture;
using host::shell::testing::Rgb;

TEST_F(CoordinatorTest, TheProgramsWallpaperJobsSetTheDesktopAndKeepItsBackdrop) {
  auto display = host::shell::testing::TestDisplay::start("1600x900x24");
  if (!display) GTEST_SKIP() << "Xvfb is not available";
  add_channel({item("picture", hours_ago(1))});
  host::shell::testing::save_picture(make_picture(320, 200, [](uint32_t, uint32_t) { return Rgb{200, 30, 30}; }),
                                     cache.dir() / "20240101/0.jpg", "[Q=90]");
  desktop = desktop_wallpaper_jobs();
  launch();
  EXPECT_EQ(current(), "picture");
  EXPECT_TRUE(display->root_pixmap().has_value());
  const WallpaperStatus status = shared->wallpaper_status.copy();
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.source_width, 320u);
  EXPECT_EQ(status.source_height, 200u);
  const std::optional<host::shell::PixelBuffer> backdrop = shared->backdrop.copy();
  ASSERT_TRUE(backdrop.has_value());
  EXPECT_EQ(backdrop->width, 400u);
  EXPECT_EQ(backdrop->height, 225u);
}

}  // namespace
}  // namespace kivora::app
