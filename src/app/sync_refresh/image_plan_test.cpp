#include "src/app/sync_refresh/image_plan.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "src/feeds/fetch/failed_images.h"

namespace kivora::sync {
namespace {

TEST(AbsoluteImageUrlTest, JoinsPathsToTheSite) {
  struct Case {
    const char* url;
    const char* absolute;
  } cases[] = {
      {"https://cdn.example/a.png", "https://cdn.example/a.png"},
      {"http://cdn.example/a.png", "http://cdn.example/a.png"},
      {"/images/a.png", "https://site.example/images/a.png"},
      {"///images/a.png", "https://site.example/images/a.png"},
      {"images/a.png", "https://site.example/images/a.png"},
      {"HTTPS://cdn.example/a.png", "https://site.example/HTTPS://cdn.example/a.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(absolute_image_url(c.url, "https://site.example"), c.absolute) << c.url;
}

FeedItem item(std::string id, std::string aspect, int64_t published) {
  FeedItem made;
  made.id = id;
  made.image = "/images/" + id + ".png";
  made.thumb_url = "/images/thumbs/" + id + ".png";
  made.aspect_ratio = std::move(aspect);
  made.date_published = json::UtcTime{published, 0};
  return made;
}

class ImagePlanTest : public ::testing::Test {
 protected:
  ImagePlanTest() {
    feed_.favicon = "/favicon/world.png";
    feed_.items = {item("wide", "16:9", 1000), item("square", "4:3", 2000), item("plain", "", 3000)};
  }
  std::vector<net::ImageJob> plan(std::string_view key) {
    std::vector<net::ImageJob> jobs;
    plan_channel_images(key, feed_, state_, cache_.path(), jobs);
    return jobs;
  }

  base::testing::TempDir cache_;
  ChannelFeed feed_;
  State state_;
};

TEST_F(ImagePlanTest, IconFirstThenWallpapersOfTheServiceShapeNewestFirst) {
  // Each item's downloads carry its digest, so that a failure is remembered for that item.
  const uint64_t wide = net::item_digest(feed_.items[0]);
  const uint64_t plain = net::item_digest(feed_.items[2]);
  const std::vector<net::ImageJob> expected = {
      {"/favicon/world.png", {1, std::numeric_limits<int64_t>::min(), 0}, net::ImageTag::IconOrThumbnail, 0},
      {"/images/wide.png", {1, -1000, 0}, net::ImageTag::Wallpaper, wide},
      {"/images/thumbs/wide.png", {1, -1000, 1}, net::ImageTag::IconOrThumbnail, wide},
      {"/images/plain.png", {1, -3000, 0}, net::ImageTag::Wallpaper, plain},
      {"/images/thumbs/plain.png", {1, -3000, 1}, net::ImageTag::IconOrThumbnail, plain},
  };
  EXPECT_NE(wide, plain);
  EXPECT_EQ(plan("world-channel"), expected);
  // Imported and custom channels take every item.
  EXPECT_EQ(plan("ext:ext_1:self").size(), 7u);
  feed_.is_custom = true;
  EXPECT_EQ(plan("combo").size(), 7u);
}

TEST_F(ImagePlanTest, CachedImagesAreLeftOutAndListedButMissingOnesPlannedAgain) {
  std::filesystem::create_directories(cache_ / "20260101");
  std::ofstream(cache_ / "20260101/wide.png") << "png";
  state_.files["/images/wide.png"] = CachedFile{"20260101/wide.png", {}};
  state_.files["/images/plain.png"] = CachedFile{"20260101/gone.png", {}};
  state_.files["/favicon/world.png"] = CachedFile{"../outside.png", {}};
  std::vector<std::string> urls;
  for (const net::ImageJob& job : plan("world-channel")) urls.push_back(job.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"/favicon/world.png", "/images/thumbs/wide.png", "/images/plain.png",
                                            "/images/thumbs/plain.png"}));
}

}  // namespace
}  // namespace kivora::sync
