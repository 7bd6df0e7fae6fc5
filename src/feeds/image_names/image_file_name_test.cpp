#include "src/feeds/image_names/image_file_name.h"

#include <regex>

#include <gtest/gtest.h>

#include "src/core/digest/sha256.h"

namespace kivora::app {
namespace {

using namespace std::chrono;

const system_clock::time_point kMarch7 = sys_days{2025y / March / 7} + 23h + 59min;

TEST(ImageFileNameTest, DayFolderDigestStemAndExtension) {
  struct Case {
    const char* address;
    const char* extension;
  } cases[] = {
      {"https://img.example.test/a/photo.JPEG?w=1920", "JPEG"},
      {"https://img.example.test/a/photo.jpg#top", "jpg"},
      {"https://img.example.test/a/photo.webp", "webp"},
      {"https://img.example.test/a/photo.p2?x=1#y", "p2"},
      // The last dot is in the host; what follows it holds a slash.
      {"https://img.example.test/wallpaper/2025/17", "img"},
      {"https://img.example.test/a/photo.", "img"},
      {"https://img.example.test/a/photo.jpeg2000", "img"},
      {"https://img.example.test/a/photo.j-g", "img"},
      {"https://img.example.test/a/photo?format=.png", "img"},
      {"no-dot-at-all", "img"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image_file_name(c.address, kMarch7), std::string("20250307/") + digest::short_sha256_hex(c.address) + "." + c.extension)
        << c.address;
  }
}

TEST(ImageFileNameTest, TheFolderFollowsTheUtcDayAndTheStemTheWholeAddress) {
  std::string address = "https://img.example.test/p.png";
  EXPECT_EQ(image_file_name(address, kMarch7).substr(9), image_file_name(address, kMarch7 + 1min).substr(9));
  EXPECT_EQ(image_file_name(address, kMarch7 + 1min).substr(0, 9), "20250308/");
  EXPECT_NE(image_file_name(address + "?v=1", kMarch7), image_file_name(address + "?v=2", kMarch7));
  EXPECT_TRUE(std::regex_match(image_file_name(address), std::regex(R"(\d{8}/[0-9a-f]{16}\.png)")));
}

}  // namespace
}  // namespace kivora::app
