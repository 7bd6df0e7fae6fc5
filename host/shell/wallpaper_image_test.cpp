/*
 * Checks the image pipeline on real files: the tests write pictures into a temporary directory,
 * open them, decode them under limits, convert or scale them, and compare sizes, errors or the
 * pixels read at the end. A WallpaperImage computes nothing until read_pixels, so failures to open
 * a file, to accept its header and to read its pixels are told apart by the call that reports
 * them. The geometry of covering a target is checked by numbers alone. Tests that need files make
 * their own directory, so they share no state.
 */
#include "host/shell/wallpaper_image.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/wallpaper_testing.h"

namespace host::shell {
namespace {

using base::testing::TempDir;
using testing::make_picture;
using testing::Rgb;
using testing::save_picture;

// For 1000 × 1000 on 480 × 270 the ratios are 0.48 and 0.27; the larger gives 480 × 480, and the
// excess height is halved into y = (480 − 270) / 2 = 105. For 3 × 7 on 960 × 540 the ratios are
// 320 and about 77, so the height becomes 7 × 320 = 2240 and y = (2240 − 540) / 2 = 850. The
// smaller ratio would leave part of the target bare.
TEST(WallpaperImageTest, CoverGeometryScalesByTheLargerRatioAndCentresTheCut) {
  struct Case {
    PixelSize image, target;
    uint32_t scaled_width, scaled_height, x, y;
  };
  const Case cases[] = {
      {{1000, 1000}, {480, 270}, 480, 480, 0, 105},   // square on a wide screen: cut top and bottom
      {{4000, 1000}, {480, 270}, 1080, 270, 300, 0},  // panorama: cut left and right
      {{100, 50}, {480, 270}, 540, 270, 30, 0},       // small image enlarged, never below the target
      {{1920, 1080}, {480, 270}, 480, 270, 0, 0},     // same shape: nothing cut
      {{1000, 1000}, {1, 1}, 1, 1, 0, 0},
      {{3, 7}, {960, 540}, 960, 2240, 0, 850},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.image.width << "x" << c.image.height);
    EXPECT_EQ(cover_geometry(c.image, c.target),
              (CoverGeometry{c.scaled_width, c.scaled_height, c.x, c.y, c.target.width, c.target.height}));
  }
}

TEST(WallpaperImageTest, DecodeRefusesFilesBeyondTheLimitsAndFormatsThatAreNotRaster) {
  TempDir dir;
  // The header claims 3.6 billion pixels and no pixel data follows, so the refusal has to rest on
  // the header alone.
  testing::write_png_header(dir / "huge.png", 60000, 60000);
  save_picture(make_picture(40, 30, [](uint32_t, uint32_t) { return Rgb{1, 2, 3}; }), dir / "small.png");
  base::testing::write_file(
      dir / "drawing.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
  // The suffix says JPEG, but the leading bytes match no known signature, and it is the bytes that
  // decide.
  base::testing::write_file(dir / "notes.jpg", "just some text, not a picture");
  // A directory can be opened for reading, so open_image_file succeeds on it and the refusal is
  // left to decode_image.
  std::filesystem::create_directory(dir / "folder.png");

  struct Case {
    const char* file;
    ImageLimits limits;
    std::string error;
  };
  const Case cases[] = {
      {"huge.png", {}, "the image of 60000x60000 pixels is larger than the limit of 100000000 pixels"},
      {"small.png", {.max_file_bytes = 100}, "larger than the limit of 100 bytes"},
      {"small.png", {.max_pixels = 1199}, "the image of 40x30 pixels is larger than the limit of 1199 pixels"},
      {"drawing.svg", {}, "not a raster image (VipsForeignLoadSvgSource)"},
      {"notes.jpg", {}, "not an image in a known format"},
      {"folder.png", {}, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto file = open_image_file((dir / c.file).string());
    // Opening succeeds in every case here, which pins the refusals below to decode_image.
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    auto image = decode_image(*file, PixelAccess::single_pass, c.limits);
    ASSERT_FALSE(image.ok());
    // The expected text is only a part of the message, so the wording around it may change.
    EXPECT_NE(image.error().to_string().find(c.error), std::string::npos) << image.error().to_string();
  }
  // At the limits, the same files decode.
  auto file = open_image_file((dir / "small.png").string());
  ASSERT_TRUE(file.ok());
  // 40 × 30 is exactly 1200 pixels: a limit of 1200 lets the image through and the 1199 above
  // refuses it, so the limit itself is still allowed.
  EXPECT_TRUE(decode_image(*file, PixelAccess::single_pass, {.max_file_bytes = 1 << 20, .max_pixels = 1200}).ok());
}

TEST(WallpaperImageTest, OpenReportsTheSystemsError) {
  auto file = open_image_file("/nonexistent/kivora/picture.jpg");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().to_string(), "No such file or directory (os error 2)");
}

TEST(WallpaperImageTest, ATruncatedFileFailsWhenItsPixelsAreRead) {
  TempDir dir;
  save_picture(make_picture(256, 256,
                            [](uint32_t x, uint32_t y) {
                              return Rgb{uint8_t(x), uint8_t(y), uint8_t(x ^ y)};
                            }),
               dir / "whole.jpg", "[Q=90]");
  std::string bytes = base::testing::read_file(dir / "whole.jpg");
  // The first half keeps the JPEG's header whole and loses the later part of its pixel data.
  base::testing::write_file(dir / "cut.jpg", bytes.substr(0, bytes.size() / 2));

  auto file = open_image_file((dir / "cut.jpg").string());
  ASSERT_TRUE(file.ok());
  auto image = decode_image(*file, PixelAccess::single_pass);
  // Decoding and converting only build the pipeline from the header, so both succeed on the cut
  // file; a caller must not take their success as proof that the pixels are good.
  ASSERT_TRUE(image.ok()) << image.error().to_string();
  auto rgba = to_rgba(image->pixels);
  ASSERT_TRUE(rgba.ok());
  EXPECT_FALSE(read_pixels(*rgba).ok());
}

TEST(WallpaperImageTest, ConvertsToEightBitRgbaAndRgb) {
  TempDir dir;
  // Grey with alpha: two channels in the file.
  PixelBuffer grey_alpha{.width = 2, .height = 1, .bands = 2, .bytes = {100, 255, 200, 0}};
  save_picture(grey_alpha, dir / "grey.png");
  auto file = open_image_file((dir / "grey.png").string());
  ASSERT_TRUE(file.ok());
  // Two pipelines below read this image, one for RGBA and one for RGB, so it needs repeated
  // access; a single pass would be used up by the first.
  auto image = decode_image(*file, PixelAccess::repeated);
  ASSERT_TRUE(image.ok()) << image.error().to_string();

  auto rgba = read_pixels(to_rgba(image->pixels).take());
  ASSERT_TRUE(rgba.ok()) << rgba.error().to_string();
  EXPECT_EQ(rgba->bands, 4u);
  // The grey value is copied into three channels and alpha becomes the fourth. The second pixel
  // keeps its 200 although its alpha is 0, so conversion to RGBA does not blend.
  EXPECT_EQ(rgba->bytes, (std::vector<uint8_t>{100, 100, 100, 255, 200, 200, 200, 0}));
  // Without alpha, transparent parts lie on black.
  auto rgb = read_pixels(to_rgb(image->pixels).take());
  ASSERT_TRUE(rgb.ok()) << rgb.error().to_string();
  // Here alpha is blended in: 100 at alpha 255 stays 100, and 200 at alpha 0 becomes 0.
  EXPECT_EQ(rgb->bytes, (std::vector<uint8_t>{100, 100, 100, 0, 0, 0}));
}

// The fraction is chosen against the scaled size, not the target. Covering 480 × 270 needs 480 ×
// 480, so a quarter of 2000 (500) is enough and an eighth (250) is too small. For 1080 × 540 even
// a half (1000) falls short, so the image decodes whole. The PNG has no such fractions and stays
// at 2000.
TEST(WallpaperImageTest, AJpegDecodesAtTheSmallestFractionThatStillCovers) {
  TempDir dir;
  auto grey = [](uint32_t x, uint32_t) { return Rgb{uint8_t(x), uint8_t(x), uint8_t(x)}; };
  save_picture(make_picture(2000, 2000, grey), dir / "square.jpg", "[Q=90]");
  save_picture(make_picture(2000, 2000, grey), dir / "square.png");
  struct Case {
    const char* file;
    std::optional<PixelSize> cover;
    uint32_t decoded_width;
  };
  const Case cases[] = {
      {"square.jpg", std::nullopt, 2000},         {"square.jpg", PixelSize{480, 270}, 500},  // covering needs 480 × 480
      {"square.jpg", PixelSize{960, 540}, 1000},  // a quarter would be less than 960
      {"square.jpg", PixelSize{1080, 540}, 2000}, {"square.jpg", PixelSize{100, 100}, 250},  // an eighth at most
      {"square.png", PixelSize{480, 270}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " " << (c.cover ? c.cover->width : 0));
    auto file = open_image_file((dir / c.file).string());
    ASSERT_TRUE(file.ok());
    auto image = decode_image(*file, PixelAccess::single_pass, {}, c.cover);
    ASSERT_TRUE(image.ok()) << image.error().to_string();
    // The size stays that of the picture in the file whatever fraction was decoded, because
    // cover_geometry is to be fed the full size.
    EXPECT_EQ(image->size, (PixelSize{2000, 2000}));
    EXPECT_EQ(image->pixels.width(), c.decoded_width);
    EXPECT_EQ(image->pixels.height(), c.decoded_width);
  }
}

TEST(WallpaperImageTest, ScaleToCoverCutsTheCentreAtTheTargetSize) {
  TempDir dir;
  // Left third red, middle third green, right third blue.
  save_picture(make_picture(300, 100,
                            [](uint32_t x, uint32_t) {
                              return x < 100 ? Rgb{255, 0, 0} : x < 200 ? Rgb{0, 255, 0} : Rgb{0, 0, 255};
                            }),
               dir / "bands.png");
  auto file = open_image_file((dir / "bands.png").string());
  ASSERT_TRUE(file.ok());
  auto image = decode_image(*file, PixelAccess::single_pass);
  ASSERT_TRUE(image.ok());
  // Scaled by 2 to 600 × 200, then the middle 200 × 200: all green but the edges.
  auto filled = scale_to_cover(to_rgb(image->pixels).take(), cover_geometry(image->size, {200, 200}));
  ASSERT_TRUE(filled.ok()) << filled.error().to_string();
  auto pixels = read_pixels(*filled);
  ASSERT_TRUE(pixels.ok()) << pixels.error().to_string();
  ASSERT_EQ(pixels->width, 200u);
  ASSERT_EQ(pixels->height, 200u);
  auto at = [&](uint32_t x, uint32_t y) {
    // Rows have no padding, so a pixel starts at (y × 200 + x) × 3.
    const uint8_t* p = &pixels->bytes[(size_t{y} * 200 + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  // The cut starts at scaled column 200, where green begins, so columns 5 and 194 are 205 and 394
  // of the scaled image. They lie near the borders of green (200 to 399), which catches a cut
  // shifted by a few columns, yet far enough inside that the filter mixes in no red or blue.
  EXPECT_EQ(at(5, 100), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(100, 100), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(194, 100), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace host::shell
