#include "src/app/current_wallpaper_view.h"

#include <time.h>

#include <gtest/gtest.h>

#include "host/shell/testing/scoped_env.h"
#include "src/app/app_test_support.h"

namespace kivora::app {
namespace {

using namespace testing;

WallpaperItem shown_wallpaper(std::string id, std::string external_url = "", bool external = false) {
  WallpaperItem made;
  made.item = item(std::move(id), hours_ago(1));
  made.item.external_url = std::move(external_url);
  made.external = external;
  return made;
}

TEST(CurrentWallpaperViewTest, TheStripListsEachArticleOnceAndMarksTheCurrentOne) {
  const std::vector<WallpaperItem> items = {
      shown_wallpaper("a", "https://news.example/1"),
      shown_wallpaper("b", "https://news.example/1"),
      shown_wallpaper("c"),
      shown_wallpaper("d", "https://news.example/2", true),
  };
  base::FxHashSet<std::string> seen;
  const std::vector<StripEntry> strip = collect_strip_entries(items, std::string("d"), seen);
  ASSERT_EQ(strip.size(), 3u);
  EXPECT_EQ(strip[0].key, "https://news.example/1");
  EXPECT_EQ(strip[0].title, "title a") << "the first (newest) of two items with one article";
  EXPECT_EQ(strip[1].key, "c");
  EXPECT_EQ(strip[2].key, "d") << "an imported item goes by its id";
  EXPECT_TRUE(strip[2].is_current);
  EXPECT_FALSE(strip[0].is_current);
}

TEST(CurrentWallpaperViewTest, DatesShowInLocalTime) {
  const auto at = json::parse_rfc3339("2024-03-09T23:30:00Z");
  ASSERT_TRUE(at.ok());
  {
    host::shell::testing::ScopedEnv zone("TZ", "UTC-02:00");  // POSIX offsets count west: this is UTC+2
    tzset();
    EXPECT_EQ(format_local_short_date(*at), "03-10 01:30");
    EXPECT_EQ(format_local_short_date(std::nullopt), "");
  }
  tzset();
}

TEST(CurrentWallpaperViewTest, OnlyAddressesBeginningWithHttpCountAsLinks) {
  const std::pair<std::string_view, bool> cases[] = {
      {"https://news.example/x", true}, {"http", true}, {"ftp://files.example", false}, {"htt", false}, {"", false}};
  for (const auto& [url, expected] : cases) EXPECT_EQ(link_is_web(url), expected) << url;
}

TEST(CurrentWallpaperViewTest, TheBackdropBecomesANewBgraImage) {
  host::shell::PixelBuffer rgba{.width = 2, .height = 1, .bands = 4, .bytes = {1, 2, 3, 4, 5, 6, 7, 8}};
  const BackdropImage first = backdrop_image(rgba);
  const BackdropImage second = backdrop_image(rgba);
  EXPECT_EQ(*first.bgra, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  EXPECT_EQ(first.width, 2u);
  EXPECT_NE(first.id, second.id);
}

TEST(CurrentWallpaperViewTest, PathsShowAsUtf8Text) {
  EXPECT_EQ(path_display_text(std::nullopt), "");
  EXPECT_EQ(path_display_text(std::filesystem::path("/cache/b\xc3\xa4r.jpg")), "/cache/b\xc3\xa4r.jpg");
  EXPECT_EQ(path_display_text(std::filesystem::path("/cache/\xff.jpg")), "/cache/\xef\xbf\xbd.jpg");
}

}  // namespace
}  // namespace kivora::app
