#include "src/core/feed/cache_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora {
namespace {

TEST(CachePathTest, PlainNamesLandInsideTheCacheFolder) {
  const std::filesystem::path cache = "/home/u/.local/share/kivora/data/cache";
  EXPECT_EQ(cached_file_path(cache, "20240501/a1b2.jpg"), cache / "20240501" / "a1b2.jpg");
  EXPECT_EQ(cached_file_path(cache, "a.png"), cache / "a.png");
  EXPECT_EQ(cached_file_path(cache, "20240501/..jpg"), cache / "20240501" / "..jpg");
  EXPECT_EQ(cached_file_path(cache, "20240501/a b\\c.jpg"), cache / "20240501" / "a b\\c.jpg");
}

TEST(CachePathTest, NamesThatCouldLeadElsewhereAreNotCached) {
  const std::filesystem::path cache = "/cache";
  for (std::string_view file : {"", "/etc/passwd", "//x", "../state.json", "20240501/../../x", "20240501/..",
                                "..", ".", "./a.jpg", "20240501//a.jpg", "20240501/", "a/./b"}) {
    EXPECT_EQ(cached_file_path(cache, file), std::nullopt) << file;
  }
  EXPECT_EQ(cached_file_path(cache, std::string_view("a\0b", 3)), std::nullopt);
}

}  // namespace
}  // namespace kivora
