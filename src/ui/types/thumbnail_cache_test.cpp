/*
 * Checks the cache's bound and its key, then the decoding helpers that need no file: the fitted
 * size and the format read from a path. FailedThumbnail stands in as the entry, since the cache
 * treats its kinds alike.
 */
#include "src/ui/types/thumbnail_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "host/shell/image_decoder.h"
#include "src/ui/types/thumbnail_decode.h"

namespace kivora::ui::types {
namespace {

using host::shell::ImageCodec;
using host::shell::PixelSize;

ThumbnailKey key(int n, uint32_t size = 64) { return {"/pictures/" + std::to_string(n) + ".png", size}; }

TEST(ThumbnailCacheTest, HoldsNinetySixEntriesAndEmptiesBeforeTheNinetySeventh) {
  ThumbnailCache cache;
  // The 96th insert finds 95 entries, which is not above kFullAbove, so nothing is dropped.
  for (int i = 0; i < 96; ++i) cache.insert(key(i), FailedThumbnail{});
  EXPECT_EQ(cache.size(), 96u);
  EXPECT_NE(cache.find(key(0)), nullptr);

  // This insert finds 96 entries, clears them and then adds its own, which leaves a size of 1.
  cache.insert(key(96), FailedThumbnail{});
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(key(0)), nullptr);
  EXPECT_NE(cache.find(key(96)), nullptr);
}

TEST(ThumbnailCacheTest, KeysThePathAsGivenAndTheSize) {
  ThumbnailCache cache;
  cache.insert({"/p/A.SVG", 64}, FailedThumbnail{});
  EXPECT_NE(cache.find({"/p/A.SVG", 64}), nullptr);
  EXPECT_EQ(cache.find({"/p/a.svg", 64}), nullptr);
  EXPECT_EQ(cache.find({"/p/A.SVG", 480}), nullptr);
}

TEST(ThumbnailCacheTest, AFailureShowsNothing) { EXPECT_FALSE(image_source_of(FailedThumbnail{})); }

TEST(ThumbnailSizeTest, ShrinksOnlyWhatDoesNotFit) {
  struct Case {
    PixelSize picture;
    uint32_t size;
    PixelSize expected;
  };
  // 481 × 100 at 480 has the factor 480/481, so the height 99.79 rounds back to 100. 100000 × 1 at
  // 16 would get a height of 0.00016, which is raised to 1.
  const Case cases[] = {
      {{4000, 2000}, 480, {480, 240}}, {{300, 200}, 480, {300, 200}}, {{480, 480}, 480, {480, 480}},
      {{2000, 4000}, 64, {32, 64}},    {{481, 100}, 480, {480, 100}}, {{100000, 1}, 16, {16, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thumbnail_size(c.picture, c.size), c.expected) << c.picture.width << "x" << c.picture.height;
  }
}

TEST(ThumbnailFormatTest, TheExtensionNamesTheFormat) {
  struct Case {
    const char* path;
    std::optional<ImageCodec> codec;
  };
  // In "/a.b/noextension" the last dot belongs to the folder, so the text compared is
  // "b/noextension". "c.png." ends in its dot and leaves an empty extension.
  const Case cases[] = {
      {"/a/b.png", ImageCodec::png},      {"/a/B.JPG", ImageCodec::jpeg}, {"c.jpeg", ImageCodec::jpeg},
      {"c.webp", ImageCodec::webp},       {"c.Gif", ImageCodec::gif},     {"c.bmp", ImageCodec::bmp},
      {"c.tiff", ImageCodec::tiff},       {"c.ico", ImageCodec::ico},     {"c.ppm", ImageCodec::pnm},
      {"/a.b/noextension", std::nullopt}, {"c.txt", std::nullopt},        {"c.svg", std::nullopt},
      {"c.png.", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(codec_of_extension(c.path), c.codec) << c.path;
  EXPECT_TRUE(names_svg("/p/A.SVG"));
  EXPECT_TRUE(names_svg("icon.svg"));
  EXPECT_FALSE(names_svg("icon.svgz"));
  // Without a dot there is no extension, even when the whole name is "svg".
  EXPECT_FALSE(names_svg("svg"));
}

}  // namespace
}  // namespace kivora::ui::types
