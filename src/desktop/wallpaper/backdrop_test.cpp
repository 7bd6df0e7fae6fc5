#include "src/desktop/wallpaper/backdrop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/temp_dir.h"
#include "host/shell/wallpaper_testing.h"

namespace kivora::app {
namespace {

using base::testing::TempDir;
using host::shell::CoverGeometry;
using host::shell::ScreenSize;
using host::shell::testing::make_picture;
using host::shell::testing::Rgb;
using host::shell::testing::save_picture;

TEST(BackdropTest, IsAQuarterOfTheScreenAndReportsTheSourceSize) {
  TempDir dir;
  save_picture(make_picture(300, 200,
                            [](uint32_t x, uint32_t y) {
                              return Rgb{uint8_t(x), uint8_t(y), 0};
                            }),
               dir / "picture.png");
  struct Case {
    ScreenSize screen;
    ScreenSize expected;
  };
  const Case cases[] = {
      {{1920, 1080}, {480, 270}}, {{2560, 1440}, {640, 360}}, {{3840, 2160}, {960, 540}}, {{1366, 768}, {341, 192}},
      {{0, 0}, {1, 1}},           {{1, 1}, {1, 1}},           {{7, 1080}, {1, 270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.width << "x" << c.screen.height);
    EXPECT_EQ(backdrop_size(c.screen), c.expected);
    auto backdrop = make_backdrop((dir / "picture.png").string(), c.screen);
    ASSERT_TRUE(backdrop.ok()) << backdrop.error().to_string();
    EXPECT_EQ(backdrop->image.width, c.expected.width);
    EXPECT_EQ(backdrop->image.height, c.expected.height);
    EXPECT_EQ(backdrop->image.bands, 4u);
    EXPECT_EQ(backdrop->image.bytes.size(), size_t{c.expected.width} * c.expected.height * 4);
    EXPECT_EQ(backdrop->source_width, 300u);
    EXPECT_EQ(backdrop->source_height, 200u);
  }
}

// A square and a panorama on a 1920 × 1080 screen: the picture along the axis that is cut
// must come from the image's centre. A ramp along that axis shows where each pixel came from;
// the blur keeps a ramp as it is away from the edges.
TEST(BackdropTest, CutsTheCentreOfTheCoveringImage) {
  TempDir dir;
  struct Case {
    uint32_t iw, ih;
    bool along_x;
    const char* file;
    const char* options;
  };
  // The JPEG decodes at a quarter of its size before the filter reduces it further.
  for (Case c : {Case{1000, 1000, false, "ramp.png", ""}, Case{4000, 1000, true, "ramp.png", ""},
                 Case{2000, 2000, false, "ramp.jpg", "[Q=95]"}}) {
    SCOPED_TRACE(::testing::Message() << c.iw << "x" << c.ih << " " << c.file);
    const uint32_t length = c.along_x ? c.iw : c.ih;
    auto ramp = [&](double position) { return 255.0 * position / (length - 1); };
    save_picture(make_picture(c.iw, c.ih,
                              [&](uint32_t x, uint32_t y) {
                                auto v = static_cast<uint8_t>(std::lround(ramp(c.along_x ? x : y)));
                                return Rgb{v, v, v};
                              }),
                 dir / c.file, c.options);
    auto backdrop = make_backdrop((dir / c.file).string(), {1920, 1080});
    ASSERT_TRUE(backdrop.ok()) << backdrop.error().to_string();
    ASSERT_EQ(backdrop->image.width, 480u);
    ASSERT_EQ(backdrop->image.height, 270u);

    CoverGeometry g = host::shell::cover_geometry({c.iw, c.ih}, {480, 270});
    EXPECT_EQ(c.along_x ? g.x : g.y, c.along_x ? 300u : 105u);
    const double scale = c.along_x ? double(g.scaled_width) / c.iw : double(g.scaled_height) / c.ih;
    const uint32_t offset = c.along_x ? g.x : g.y;
    for (uint32_t at : {30u, 135u, 239u}) {
      const uint32_t x = c.along_x ? at : 240, y = c.along_x ? 135 : at;
      const uint8_t* pixel = &backdrop->image.bytes[(size_t{y} * 480 + x) * 4];
      EXPECT_NEAR(pixel[0], ramp((at + offset + 0.5) / scale - 0.5), 2) << "at " << at;
      EXPECT_EQ(pixel[3], 255);
    }
  }
}

TEST(BackdropTest, BlursASharpEdgeIntoAGradient) {
  TempDir dir;
  save_picture(make_picture(1920, 1080,
                            [](uint32_t x, uint32_t) {
                              return x < 960 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                            }),
               dir / "edge.png");
  auto backdrop = make_backdrop((dir / "edge.png").string(), {1920, 1080});
  ASSERT_TRUE(backdrop.ok()) << backdrop.error().to_string();
  // Along the middle row, the edge at x = 240 spreads over about three sigmas each way.
  const uint8_t* row = &backdrop->image.bytes[size_t{135} * 480 * 4];
  int between = 0;
  for (uint32_t x = 1; x < 480; ++x) {
    EXPECT_GE(row[x * 4], row[(x - 1) * 4]) << "at " << x;
    if (row[x * 4] > 5 && row[x * 4] < 250) ++between;
  }
  EXPECT_EQ(row[200 * 4], 0);
  EXPECT_EQ(row[280 * 4], 255);
  EXPECT_NEAR(row[240 * 4], 128, 20);
  EXPECT_GE(between, 20);
  EXPECT_LE(between, 50);
}

TEST(BackdropTest, NamesTheFileThatCannotBeOpenedOrDecoded) {
  TempDir dir;
  base::testing::write_file(dir / "broken.png", "\x89PNG\r\n\x1a\n and then nothing that makes sense");
  const std::string missing = (dir / "missing.jpg").string(), broken = (dir / "broken.png").string();

  auto not_there = make_backdrop(missing, {1920, 1080});
  ASSERT_FALSE(not_there.ok());
  EXPECT_EQ(not_there.error().to_string(), "open " + missing + ": No such file or directory (os error 2)");
  auto not_a_picture = make_backdrop(broken, {1920, 1080});
  ASSERT_FALSE(not_a_picture.ok());
  EXPECT_EQ(not_a_picture.error().outermost(), "decode " + broken);
  EXPECT_GE(not_a_picture.error().chain().size(), 2u);
}

}  // namespace
}  // namespace kivora::app
