/*
 * Sets wallpapers on a private X server and reads the result back as another client would. The
 * fixture starts the server, lays out two monitors and saves a gradient picture; the tests then
 * call set_desktop_wallpaper, which finds the server through DISPLAY, and inspect the root
 * properties and pixels over the peer connection. Expected colours are computed from
 * cover_geometry and the gradient, not from a stored picture. The last test runs without the
 * fixture, since it needs DISPLAY to lead nowhere.
 */
#include "host/shell/wallpaper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/required_peer.h"
#include "host/shell/testing/scoped_env.h"
#include "host/shell/wallpaper_display.h"
#include "host/shell/wallpaper_image.h"
#include "host/shell/wallpaper_testing.h"

namespace host::shell {
namespace {

using base::testing::TempDir;
using testing::Rgb;

// The 3:2 shape differs from both monitors and from the whole screen, so each of them needs its
// own scale and cut.
constexpr uint32_t kImageWidth = 600, kImageHeight = 400;

// Red grows from left to right and green from top to bottom, so that a pixel's colour tells
// where in the image it came from, however the image was scaled.
Rgb gradient(double x, double y) {
  // Column 0 gives red 0 and column 599 gives 255; the middle, 299.5, gives 127.5, rounded to 128.
  // Coordinates must stay within the image, or the value no longer fits in 8 bits.
  return Rgb{static_cast<uint8_t>(std::lround(255.0 * x / (kImageWidth - 1))),
             static_cast<uint8_t>(std::lround(255.0 * y / (kImageHeight - 1))), 64};
}

// A private X server of 1600 × 900 split into two monitors of different shapes; RandR keeps
// its own monitor of the whole screen beside them.
class WallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = testing::TestDisplay::start("1600x900x24");
    // The start returns null when there is no Xvfb, so this check has to come before the display
    // is used.
    KIVORA_REQUIRE_PEER(display, "Xvfb");
    peer = display->peer();
    root = display->root();
    ASSERT_TRUE(host::win::testing::add_monitor(peer, "LEFT", 0, 0, 1000, 700, true));
    // The monitors leave two strips of the screen uncovered: below LEFT from row 700, and above
    // RIGHT up to row 99.
    ASSERT_TRUE(host::win::testing::add_monitor(peer, "RIGHT", 1000, 100, 600, 800, false));
    testing::save_picture(
        testing::make_picture(kImageWidth, kImageHeight, [](uint32_t x, uint32_t y) { return gradient(x, y); }),
        dir / "gradient.png");
  }

  std::optional<xcb_pixmap_t> root_pixmap() { return display->root_pixmap(); }

  std::unique_ptr<testing::TestDisplay> display;
  // Borrowed from the display, which disconnects it when destroyed.
  xcb_connection_t* peer = nullptr;
  xcb_window_t root = 0;
  TempDir dir;
};

void expect_near(Rgb actual, Rgb expected) {
  // One image column changes red by about 0.43 and one row changes green by about 0.64, so a
  // tolerance of 3 absorbs rounding and filtering but shows a shift of some seven columns or five
  // rows.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 3) << "channel " << i;
}

TEST_F(WallpaperTest, FillsEachMonitorWithTheImageAndKeepsItAsTheRootBackground) {
  auto set = set_desktop_wallpaper((dir / "gradient.png").string());
  ASSERT_TRUE(set.ok()) << set.error().to_string();

  auto pixmap = root_pixmap();
  ASSERT_TRUE(pixmap);
  // Both root properties must name the same pixmap, as programs may look at either.
  EXPECT_EQ(testing::root_pixmap_property(peer, "ESETROOT_PMAP_ID"), pixmap);

  struct Monitor {
    int16_t x, y;
    uint16_t width, height;
  };
  for (Monitor m : {Monitor{0, 0, 1000, 700}, Monitor{1000, 100, 600, 800}}) {
    SCOPED_TRACE(::testing::Message() << m.width << "x" << m.height);
    // LEFT has ratios 1.67 and 1.75, so the image becomes 1050 × 700 with x = 25. RIGHT has 1 and
    // 2, giving 1200 × 800 with x = 300.
    CoverGeometry g = cover_geometry({kImageWidth, kImageHeight}, {m.width, m.height});
    const double sx = double(g.scaled_width) / kImageWidth, sy = double(g.scaled_height) / kImageHeight;
    for (double fx : {0.25, 0.5, 0.75}) {
      for (double fy : {0.25, 0.5, 0.75}) {
        // On LEFT at a quarter of the width, px is 250; with the cut's 25 that maps back to (275.5
        // / 1.75) − 0.5 ≈ 156.9 in the image, a red of 67.
        const int px = static_cast<int>(m.width * fx), py = static_cast<int>(m.height * fy);
        // The monitor's pixel centre, back in the image's coordinates.
        Rgb expected = gradient((px + g.x + 0.5) / sx - 0.5, (py + g.y + 0.5) / sy - 0.5);
        auto actual =
            testing::read_pixel(peer, *pixmap, static_cast<int16_t>(m.x + px), static_cast<int16_t>(m.y + py));
        ASSERT_TRUE(actual);
        expect_near(*actual, expected);
      }
    }
  }
  // The root window shows it.
  auto centre = testing::read_pixel(peer, root, 500, 350);
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre, testing::read_pixel(peer, *pixmap, 500, 350));
  // The screen outside both monitors (below the left one) shows the image filled to the
  // whole screen.
  CoverGeometry whole = cover_geometry({kImageWidth, kImageHeight}, {1600, 900});
  // The width's scale serves both axes; rounding the scaled height to whole pixels changes it far
  // less than the tolerance.
  const double s = double(whole.scaled_width) / kImageWidth;
  expect_near(testing::read_pixel(peer, *pixmap, 500, 800).value(),
              gradient((500 + whole.x + 0.5) / s - 0.5, (800 + whole.y + 0.5) / s - 0.5));
}

TEST_F(WallpaperTest, TheNextWallpaperFreesTheOneBefore) {
  ASSERT_TRUE(set_desktop_wallpaper((dir / "gradient.png").string()).ok());
  auto first = root_pixmap();
  ASSERT_TRUE(first);
  auto second_set = set_desktop_wallpaper((dir / "gradient.png").string());
  ASSERT_TRUE(second_set.ok()) << second_set.error().to_string();
  auto second = root_pixmap();
  ASSERT_TRUE(second);
  // The ids must differ, or the query for the first pixmap below would find the second.
  EXPECT_NE(*second, *first);

  xcb_generic_error_t* error = nullptr;
  // For a freed pixmap the reply is null, which free accepts, and the error is set; the caller
  // owns both.
  free(xcb_get_geometry_reply(peer, xcb_get_geometry(peer, *first), &error));
  ASSERT_NE(error, nullptr) << "the first pixmap is still there";
  free(error);
  // xcb resets the error pointer when it waits for a reply, so the value freed above does not
  // linger.
  free(xcb_get_geometry_reply(peer, xcb_get_geometry(peer, *second), &error));
  EXPECT_EQ(error, nullptr);
}

TEST_F(WallpaperTest, AFileThatCannotBeReadLeavesTheBackgroundAsItWas) {
  ASSERT_TRUE(set_desktop_wallpaper((dir / "gradient.png").string()).ok());
  auto before = root_pixmap();
  // These are the leading bytes of a JPEG, so the file gets past the format check and fails as a
  // broken picture.
  base::testing::write_file(dir / "broken.jpg", "\xff\xd8\xff\xe0 not really a picture");

  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {(dir / "missing.jpg").string(),
       "open " + (dir / "missing.jpg").string() + ": No such file or directory (os error 2)"},
      {(dir / "broken.jpg").string(), "decode " + (dir / "broken.jpg").string() + ": "},
  };
  for (const Case& c : cases) {
    auto set = set_desktop_wallpaper(c.file);
    ASSERT_FALSE(set.ok());
    // Searching backwards from position 0 tests for a prefix; what follows "decode …: " is left
    // open.
    EXPECT_EQ(set.error().to_string().rfind(c.error, 0), 0u) << set.error().to_string();
    EXPECT_EQ(root_pixmap(), before);
  }
}

TEST_F(WallpaperTest, ThePrimaryMonitorIsTheScreensMeasure) {
  auto size = primary_screen_size();
  ASSERT_TRUE(size.ok()) << size.error().to_string();
  // The size of LEFT, the monitor added as primary, not the 1600 × 900 of the whole screen.
  EXPECT_EQ(*size, (ScreenSize{1000, 700}));
}

TEST(WallpaperWithoutDisplayTest, FailsNamingTheCause) {
  struct Case {
    std::optional<std::string> display;
    std::string error;
  };
  const Case cases[] = {
      {std::nullopt, "no X display: DISPLAY is not set"},
      {"", "no X display: DISPLAY is not set"},
      {":99999", "no X display: connect to :99999: the server cannot be reached or refused the connection"},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv display("DISPLAY", c.display);
    // The picture does not exist either, yet the error names the display: it is connected to
    // before the file matters.
    auto set = set_desktop_wallpaper("/nonexistent/picture.jpg");
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().to_string(), c.error);
    auto size = primary_screen_size();
    ASSERT_FALSE(size.ok());
    EXPECT_EQ(size.error().to_string(), c.error);
  }
}

}  // namespace
}  // namespace host::shell
