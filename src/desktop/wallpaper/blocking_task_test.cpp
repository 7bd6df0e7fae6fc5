#include "src/desktop/wallpaper/blocking_task.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/required_peer.h"
#include "host/shell/testing/scoped_env.h"
#include "host/shell/wallpaper_testing.h"
#include "src/desktop/wallpaper/set_wallpaper.h"

namespace kivora::app {
namespace {

using base::testing::TempDir;
using host::shell::testing::make_picture;
using host::shell::testing::Rgb;

class WallpaperJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = host::shell::testing::TestDisplay::start("1600x900x24");
    KIVORA_REQUIRE_PEER(display, "Xvfb");
    peer = display->peer();
    host::shell::testing::save_picture(make_picture(320, 200,
                                                    [](uint32_t x, uint32_t) {
                                                      return x < 160 ? Rgb{200, 30, 30} : Rgb{30, 30, 200};
                                                    }),
                                       dir / "picture.jpg", "[Q=90]");
    base::testing::write_file(dir / "broken.jpg", "\xff\xd8\xff\xe0 not a picture after all");
  }

  std::optional<xcb_pixmap_t> root_pixmap() { return display->root_pixmap(); }
  std::string file(const char* name) { return (dir / name).string(); }

  std::unique_ptr<host::shell::testing::TestDisplay> display;
  xcb_connection_t* peer = nullptr;
  TempDir dir;
};

TEST_F(WallpaperJobsTest, SetsTheWallpaperAfterItsBackdrop) {
  auto backdrop = blocking_task::prepare_backdrop_and_set_wallpaper(file("picture.jpg"));
  ASSERT_TRUE(backdrop.ok()) << backdrop.error().to_string();
  EXPECT_EQ(backdrop->image.width, 400u);
  EXPECT_EQ(backdrop->image.height, 225u);
  EXPECT_EQ(backdrop->source_width, 320u);
  EXPECT_EQ(backdrop->source_height, 200u);
  auto pixmap = root_pixmap();
  ASSERT_TRUE(pixmap);
  auto left = host::shell::testing::read_pixel(peer, *pixmap, 200, 450);
  ASSERT_TRUE(left);
  EXPECT_GT((*left)[0], 150);
  EXPECT_LT((*left)[2], 80);
}

TEST_F(WallpaperJobsTest, TheBackdropAloneLeavesTheDesktopAlone) {
  auto backdrop = blocking_task::prepare_backdrop(file("picture.jpg"));
  ASSERT_TRUE(backdrop.ok()) << backdrop.error().to_string();
  EXPECT_EQ(backdrop->image.width, 400u);
  EXPECT_FALSE(root_pixmap());
}

TEST_F(WallpaperJobsTest, AFileThatDoesNotDecodeNeverReachesTheDesktop) {
  ASSERT_TRUE(blocking_task::prepare_backdrop_and_set_wallpaper(file("picture.jpg")).ok());
  auto before = root_pixmap();
  auto result = blocking_task::prepare_backdrop_and_set_wallpaper(file("broken.jpg"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().outermost(), "decode " + file("broken.jpg"));
  EXPECT_EQ(root_pixmap(), before);
}

TEST_F(WallpaperJobsTest, WithoutADisplayTheSetFailsAndTheBackdropIsDropped) {
  host::shell::testing::ScopedEnv no_display("DISPLAY", std::nullopt);
  EXPECT_EQ(set_wallpaper(file("picture.jpg")).error().to_string(),
            "IDesktopWallpaper: no X display: DISPLAY is not set");
  auto result = blocking_task::prepare_backdrop_and_set_wallpaper(file("picture.jpg"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_string(), "IDesktopWallpaper: no X display: DISPLAY is not set");
  // The screen cannot be measured either: the backdrop is the smallest one.
  auto alone = blocking_task::prepare_backdrop(file("picture.jpg"));
  ASSERT_TRUE(alone.ok()) << alone.error().to_string();
  EXPECT_EQ(alone->image.width, 1u);
  EXPECT_EQ(alone->image.height, 1u);
}

}  // namespace
}  // namespace kivora::app
