#include "host/shell/image_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/shell/testing/temp_dir.h"
#include "host/shell/wallpaper_image.h"
#include "host/shell/wallpaper_testing.h"

namespace host::shell {
namespace {

bool module_mapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

// Each test runs in a process of its own, so libvips starts here, after the setting.
TEST(ImageLibraryTest, StartsWithoutModulesAndLoadsTheHeifLoaderForAnIsoMediaFile) {
  keep_image_modules_on_demand();
  ASSERT_TRUE(start_image_library().ok());
  EXPECT_FALSE(module_mapped("vips-modules")) << "no loader module at start";

  // Not an ISO media file: nothing is loaded.
  load_image_module_for("\x89PNG\r\n\x1a\n\0\0\0\0");
  EXPECT_FALSE(module_mapped("vips-heif"));

  load_image_module_for(std::string_view("\0\0\0\x1c" "ftypavif", 12));
  ASSERT_TRUE(module_mapped("vips-heif"));
  EXPECT_FALSE(module_mapped("vips-magick"));

  // The loader reads AVIF through the public decoder, as a wallpaper is read.
  testing::TempDir dir;
  testing::save_picture(testing::make_picture(64, 48, [](uint32_t x, uint32_t) { return testing::Rgb{uint8_t(x * 4), 90, 40}; }),
                        dir / "picture.avif");
  auto file = open_image_file((dir / "picture.avif").string());
  ASSERT_TRUE(file.ok());
  auto decoded = decode_image(*file, PixelAccess::single_pass);
  ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
  EXPECT_EQ(decoded->size, (PixelSize{64, 48}));
}

}  // namespace
}  // namespace host::shell
