#include "src/ui/types/load_thumbnail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/elements/div/div.h"
#include "kit/testing/control_window.h"
#include "tools/demo_service/png.h"

namespace kivora::ui::types {
namespace {

// Each frame asks for the thumbnails of `asks` and keeps the answers of the last frame.
struct ThumbnailWindow {
  struct Ask {
    std::string path;
    uint32_t size;
  };
  std::vector<Ask> asks;
  std::vector<std::optional<brix::ImageSource>> answers;
  brix_kit::testing::ControlWindow window{[this](brix::Window& window, brix::App& app) {
    answers.clear();
    for (const Ask& ask : asks) answers.push_back(load_thumbnail(ask.path, ask.size, window, app));
    return brix::AnyElement(brix::div());
  }};

  void settle() {
    window.test.run_until_parked();
    window.draw();
  }
};

const brix::DecodedImage* raster(const std::optional<brix::ImageSource>& source) {
  if (!source) return nullptr;
  const auto* image = std::get_if<std::shared_ptr<const brix::DecodedImage>>(&*source);
  return image ? image->get() : nullptr;
}

TEST(LoadThumbnailTest, DecodesInTheBackgroundAndKeepsEachSizeApart) {
  base::testing::TempDir dir;
  const std::string path = (dir.path() / "wall.png").string();
  std::ofstream(path, std::ios::binary) << demo::picture_png("wall", 4000, 2000);

  ThumbnailWindow view;
  view.asks = {{path, 480}, {path, 64}, {"", 64}};
  view.window.draw();
  ASSERT_EQ(view.answers.size(), 3u);
  EXPECT_FALSE(view.answers[0]) << "the frame never waits for a decode";
  EXPECT_FALSE(view.answers[2]);

  view.settle();
  const brix::DecodedImage* wide = raster(view.answers[0]);
  const brix::DecodedImage* small = raster(view.answers[1]);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(wide->frames[0].width, 480u);
  EXPECT_EQ(wide->frames[0].height, 240u);
  EXPECT_EQ(small->frames[0].width, 64u);
  EXPECT_FALSE(view.answers[2]);

  // A hit hands out the same image, never a new decode.
  const uint64_t id = wide->id;
  view.window.draw();
  ASSERT_NE(raster(view.answers[0]), nullptr);
  EXPECT_EQ(raster(view.answers[0])->id, id);
}

TEST(LoadThumbnailTest, SmallSizesAskForSixteen) {
  base::testing::TempDir dir;
  const std::string path = (dir.path() / "icon.png").string();
  std::ofstream(path, std::ios::binary) << demo::picture_png("icon", 64, 64);

  ThumbnailWindow view;
  view.asks = {{path, 0}};
  view.window.draw();
  view.settle();
  ASSERT_NE(raster(view.answers[0]), nullptr);
  EXPECT_EQ(raster(view.answers[0])->frames[0].width, 16u);
  // 10 is the same entry as 0: answered at once.
  view.asks = {{path, 10}};
  view.window.draw();
  EXPECT_NE(raster(view.answers[0]), nullptr);
}

TEST(LoadThumbnailTest, AFailureIsRememberedUntilTheCacheEmpties) {
  base::testing::TempDir dir;
  const std::string path = (dir.path() / "later.png").string();

  ThumbnailWindow view;
  view.asks = {{path, 64}};
  view.window.draw();
  view.settle();
  EXPECT_FALSE(view.answers[0]);

  // The file comes later: the remembered failure still answers.
  std::ofstream(path, std::ios::binary) << demo::picture_png("later", 32, 32);
  view.window.draw();
  view.settle();
  EXPECT_FALSE(view.answers[0]);

  // Emptied, the cache reads the file again.
  clear_thumbnails();
  view.window.draw();
  EXPECT_FALSE(view.answers[0]) << "a new read, never a remembered answer";
  view.settle();
  EXPECT_NE(raster(view.answers[0]), nullptr);
}

// Emptied while a read runs, the cache keeps nothing of it: the next ask reads afresh, and the
// picture it gives is a new decode.
TEST(LoadThumbnailTest, EmptyingForgetsReadsStillRunning) {
  base::testing::TempDir dir;
  const std::string path = (dir.path() / "wall.png").string();
  std::ofstream(path, std::ios::binary) << demo::picture_png("wall", 640, 480);

  ThumbnailWindow view;
  view.asks = {{path, 64}};
  view.window.draw();
  view.settle();
  ASSERT_NE(raster(view.answers[0]), nullptr);
  const uint64_t first = raster(view.answers[0])->id;

  clear_thumbnails();
  view.window.draw();
  EXPECT_FALSE(view.answers[0]);
  clear_thumbnails();
  view.settle();
  EXPECT_FALSE(view.answers[0]) << "the read that ran when the cache emptied is forgotten";
  view.settle();
  ASSERT_NE(raster(view.answers[0]), nullptr);
  EXPECT_NE(raster(view.answers[0])->id, first);
}

}  // namespace
}  // namespace kivora::ui::types
